#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "bus/port_io.h"

namespace ppiterm {

// The system calls of the trace file, with the conventions of libc: -1 and
// errno on failure.
class TraceSystem {
 public:
  virtual ~TraceSystem() = default;
  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual int stat(const char* path, struct stat* info) = 0;
  virtual int lstat(const char* path, struct stat* info) = 0;
  virtual int fstat(int fd, struct stat* info) = 0;
  virtual ssize_t write(int fd, const void* buffer, std::size_t count) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  virtual int close(int fd) = 0;
};

// The real calls.
TraceSystem& libcTraceSystem();

// How much of a trace reached its file.
struct TraceLoss {
  std::uint64_t lines = 0;    // accesses traced
  std::uint64_t written = 0;  // the first `written` of them are in the file, each line whole
  int error = 0;              // errno of the write that failed; 0 when only part of a line went out
  bool regularFile = false;   // the trace goes to a regular file (not a FIFO or a device)
  bool cutLineLeft = false;   // that part could not be taken back: the file ends in it

  bool complete() const { return written == lines; }
};

// Passes every access (and every claim and release) on to another back end
// and appends one line per access, and one for each control write the back
// end tells it makes on its own (--direct's EPP idle state, before the
// access it belongs to),
// to a file as it happens: "W 37B EB" for a write, "R 37C 5A" for a read (the
// I/O address as three upper-case hex digits, the byte as two). Each line is
// one write(2), so nothing is held back when the program ends abruptly.
//
// The file is opened for appending, without blocking, and created with mode
// 0644 if needed. It must be a regular file, a FIFO that a reader has open,
// or a character device such as a terminal; anything else is refused, and so
// is a FIFO without a reader (it would block the start). The program opens it
// after giving up root, so it is written with the operator's own rights.
//
// A line goes out whole or not at all. The first line that cannot be written
// (an error, or a write that takes only part of it) ends the tracing: a part
// already in a regular file is cut off again, and every later access is
// counted as lost, so the file always holds the first accesses of the run,
// each line whole. The bus reports nothing and the accesses themselves
// happen; loss() tells the program what is missing.
class TracePort : public PortIo {
 public:
  // Throws BusOpenError when the file cannot be opened or is of a kind that
  // is refused.
  TracePort(PortIo& inner, std::string path, TraceSystem& system = libcTraceSystem(),
            std::uint16_t base = kPrinterPortBase);
  ~TracePort() override;
  TracePort(const TracePort&) = delete;
  TracePort& operator=(const TracePort&) = delete;

  PortRead readStatus() override { return traced(PortRegister::kStatus, inner_.readStatus()); }
  bool writeControl(std::uint8_t value) override {
    return traced(PortRegister::kControl, value, inner_.writeControl(value));
  }
  bool writeEppAddress(std::uint8_t value) override {
    return traced(PortRegister::kEppAddress, value, inner_.writeEppAddress(value));
  }
  bool writeEppData(std::uint8_t value) override {
    return traced(PortRegister::kEppData, value, inner_.writeEppData(value));
  }
  PortRead readEppData() override { return traced(PortRegister::kEppData, inner_.readEppData()); }
  void claim() override { inner_.claim(); }
  void release() override { inner_.release(); }

  const std::string& path() const { return path_; }
  const TraceLoss& loss() const { return loss_; }

  // "W 37B EB"
  static std::string traceLine(char kind, std::uint16_t address, std::uint8_t value);

 private:
  PortRead traced(PortRegister reg, PortRead result);
  bool traced(PortRegister reg, std::uint8_t value, bool answered);
  void append(char kind, std::uint16_t address, std::uint8_t value);
  // Closes the file if it is open: the constructor throws.
  [[noreturn]] void refuse(const std::string& reason, const std::string& hint);

  PortIo& inner_;
  std::string path_;
  TraceSystem& system_;
  std::uint16_t base_;
  int fd_ = -1;
  bool stopped_ = false;
  TraceLoss loss_;
};

}  // namespace ppiterm
