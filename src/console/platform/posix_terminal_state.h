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

// The sequences that put our modes in force and take them off again.
inline constexpr char kStartSequences[] = "\x1b[?1036s\x1b[?1036h";
// After a stop we could not see (SIGSTOP) our mode is set again, without
// saving the meta mode a second time: its saved value is still the shell's.
inline constexpr char kRefreshSequences[] = "\x1b[?1036h";
// Disambiguate, event types, alternate keys, all keys as escape codes.
inline constexpr char kPushKeyboard[] = "\x1b[>15u";
inline constexpr char kPopKeyboard[] = "\x1b[<u";
inline constexpr char kEndSequences[] = "\x1b[?1036r\x1b[?7h\x1b[0m\x1b[?25h";

}  // namespace nthroots::posix
