/*
 * Opens a pseudo-terminal pair with a given window size, reads the slave's settings, resizes
 * through the master and describes how two termios differ. Both descriptors belong to the object,
 * and -1 marks one that is not open, which the closing, reading and resizing code checks first.
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace nthroots::testing {
namespace {

winsize WindowOf(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  return size;
}

}  // namespace

PseudoTerminal::~PseudoTerminal() {
  CloseMaster();
  CloseSlave();
}

bool PseudoTerminal::Open(int rows, int columns) {
  winsize size = WindowOf(rows, columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    error_ = std::string("openpty: ") + std::strerror(errno);
    // With both at -1 the destructor closes nothing after a failed open.
    master_ = slave_ = -1;
    return false;
  }
  // Programs started by exec must not inherit these; a stray copy of the master would keep the
  // terminal alive after CloseMaster.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  return true;
}

void PseudoTerminal::CloseMaster() {
  if (master_ >= 0) close(master_);
  // Makes a second close harmless, even if the number has been reused.
  master_ = -1;
}

void PseudoTerminal::CloseSlave() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

std::optional<termios> PseudoTerminal::Settings() const {
  termios now{};
  if (slave_ < 0 || tcgetattr(slave_, &now) != 0) return std::nullopt;
  return now;
}

bool PseudoTerminal::Resize(int rows, int columns) const {
  const winsize size = WindowOf(rows, columns);
  return master_ >= 0 && ioctl(master_, TIOCSWINSZ, &size) == 0;
}

// Empty when nothing differs; a c_cc[6] of 1 against 0 gives "c_cc[6] expected 1 got 0; ".
std::string TermiosDifference(const termios& expected, const termios& actual) {
  std::ostringstream out;
  auto flag = [&](const char* name, tcflag_t e, tcflag_t a) {
    if (e != a) out << name << " expected 0x" << std::hex << e << " got 0x" << a << std::dec << "; ";
  };
  flag("c_iflag", expected.c_iflag, actual.c_iflag);
  flag("c_oflag", expected.c_oflag, actual.c_oflag);
  flag("c_cflag", expected.c_cflag, actual.c_cflag);
  flag("c_lflag", expected.c_lflag, actual.c_lflag);
  for (int i = 0; i < NCCS; ++i) {
    if (expected.c_cc[i] != actual.c_cc[i]) {
      out << "c_cc[" << i << "] expected " << int{expected.c_cc[i]} << " got " << int{actual.c_cc[i]} << "; ";
    }
  }
  if (cfgetispeed(&expected) != cfgetispeed(&actual) || cfgetospeed(&expected) != cfgetospeed(&actual)) {
    out << "speed differs; ";
  }
  return out.str();
}

}  // namespace nthroots::testing
