#pragma once
// What is in force on the POSIX terminal, shared by the terminal (which puts
// it in force at the start) and its signal handlers (which give it back at
// every end and around a stop, and take it again after one), so every path
// gives back exactly what is in force.
//
// Plain globals, not members: a handler has no object to reach, and it may
// only read and write volatile sig_atomic_t flags and data that nobody
// changes while it can run (the two termios records are written before
// their flag is set).

#include <signal.h>
#include <termios.h>

namespace nthroots::posix {

inline termios g_saved_termios{};                   // as found
inline termios g_raw_termios{};                     // ours
inline volatile sig_atomic_t g_input_terminal = 0;   // raw mode is ours to set
inline volatile sig_atomic_t g_output_terminal = 0;  // sequences are ours to send
inline volatile sig_atomic_t g_raw = 0;              // our termios settings in force
inline volatile sig_atomic_t g_sequences = 0;        // the start sequences in force
inline volatile sig_atomic_t g_protocol = 0;         // the terminal speaks the keyboard protocol
inline volatile sig_atomic_t g_pushed = 0;           // its flags pushed
inline volatile sig_atomic_t g_owned = 0;            // taken at start, until the final restore
inline volatile sig_atomic_t g_given_back = 0;       // given back for a stop, to be taken again
inline volatile sig_atomic_t g_resized = 0;
inline volatile sig_atomic_t g_repaint = 0;
inline volatile sig_atomic_t g_meta = 0;             // the terminal takes the meta mode (xterm)
inline volatile sig_atomic_t g_taken_again = 0;      // counts the times the terminal was taken back

// Keys typed ahead of a stop, read from the terminal before it is given back
// (the shell would read them otherwise) and handed to the reader after the
// continue. Written by the stop's handler only while the reader holds the
// asynchronous signals back or is not reading, so a plain buffer does.
inline constexpr int kHeldInputSize = 4096;
inline char g_held_input[kHeldInputSize];
inline volatile sig_atomic_t g_held_count = 0;

// The meta mode (xterm: Alt sends ESC), saved, set and restored; sent only
// to a terminal that says it is xterm (others ignore it or complain).
inline constexpr char kMetaOn[] = "\x1b[?1036s\x1b[?1036h";
// After a stop we could not see (SIGSTOP) our mode is set again, without
// saving the meta mode a second time: its saved value is still the shell's.
inline constexpr char kMetaRefresh[] = "\x1b[?1036h";
inline constexpr char kMetaOff[] = "\x1b[?1036r";
// Disambiguate, event types, alternate keys, all keys as escape codes.
inline constexpr char kPushKeyboard[] = "\x1b[>15u";
inline constexpr char kPopKeyboard[] = "\x1b[<u";
inline constexpr char kEndSequences[] = "\x1b[?7h\x1b[0m\x1b[?25h";

}  // namespace nthroots::posix
