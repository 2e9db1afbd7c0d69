#pragma once
// A pseudo-terminal for tests: the test holds both sides, gives the slave
// side to a child as its terminal and plays the terminal on the master side.
// Both sides are closed on exec and when the object goes away.

#include <termios.h>

#include <optional>
#include <string>

namespace nthroots::testing {

class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  /// Opens a pair with the window size given; false (with Error()) when it
  /// failed.
  bool Open(int rows, int columns);
  const std::string& Error() const { return error_; }

  int Master() const { return master_; }
  int Slave() const { return slave_; }
  /// The child sees a hangup; what it wrote before is lost unless read.
  void CloseMaster();
  void CloseSlave();

  /// The line discipline's settings, read through the slave side (nullopt
  /// when closed or after a hangup).
  std::optional<termios> Settings() const;
  /// A new window size: the kernel sends SIGWINCH to the terminal's
  /// foreground process group.
  bool Resize(int rows, int columns) const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string error_;
};

/// The fields in which two termios differ, empty when equal.
std::string TermiosDifference(const termios& expected, const termios& actual);

}  // namespace nthroots::testing
