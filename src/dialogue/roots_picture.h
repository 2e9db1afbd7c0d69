#pragma once
// The roots of a command line's calculation as an SVG picture: the complex
// plane with its axes, the circle through the roots, a mark per root
// (numbered while the numbers stay readable) and the calculation line as
// title. On a panel of its own, so it reads the same on a light or a dark
// page. Pure.

#include <cstdint>
#include <string>

namespace nthroots {

struct CommandLine;

/// At most this many marks are drawn, spread evenly over the roots; the
/// picture says so when there are more roots.
inline constexpr std::int32_t kMaxPictureMarks = 720;
/// Marks carry their root's number up to this many roots.
inline constexpr std::int32_t kMaxNumberedMarks = 36;

/// Picture geometry, in SVG user units: the plane's centre and the radius
/// at which the circle through the roots is drawn.
inline constexpr double kPictureWidth = 520.0;
inline constexpr double kPictureHeight = 580.0;
inline constexpr double kPlaneCentreX = 260.0;
inline constexpr double kPlaneCentreY = 320.0;
inline constexpr double kRootsCircleRadius = 200.0;

/// The SVG document for the command line's calculation (Action kListing).
std::string RootsPicture(const CommandLine& command);

}  // namespace nthroots
