/*
 * Reads a whole regular file into memory under a size cap. The path is opened first and the checks
 * are made on the open descriptor, then the bytes are read in chunks with the cap applied again.
 * Every failure returns a reason code, with a text if asked for, and leaves the output empty.
 */
#include "platform/engine/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// Whole mebibytes are shortened: 8388608 gives "8 MiB", while 1500000 stays in bytes.
std::string sizeText(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Closes the descriptor on every way out of the reader, early returns included.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

FileRead readRegularFile(const std::string& path, std::size_t maxBytes,
                         std::vector<std::uint8_t>* out, std::string* error) {
  auto fail = [&](FileRead why, const std::string& text) {
    if (error) *error = text;
    return why;
  };
  out->clear();
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (f.fd < 0) {
    const int e = errno;
    if (e == ENOENT) return fail(FileRead::Missing, "no such file");
    return fail(FileRead::Unreadable, std::string("cannot be opened (") + std::strerror(e) + ")");
  }
  struct stat st;
  // Asks about the descriptor, not the path, so the file checked is the file read even if the path
  // is replaced meanwhile.
  if (::fstat(f.fd, &st) != 0)
    return fail(FileRead::Unreadable, std::string("cannot be looked at (") + std::strerror(errno) + ")");
  if (!S_ISREG(st.st_mode))
    return fail(FileRead::NotRegular, std::string("not a regular file (") + kindOf(st.st_mode) + ")");
  const std::string tooLarge = "larger than " + sizeText(maxBytes);
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > maxBytes)
    return fail(FileRead::TooLarge, tooLarge);
  // Comes after the size check, so the cap also bounds this allocation.
  out->reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    ssize_t n = ::read(f.fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      // A signal interrupted the read before any bytes arrived, so it is simply tried again.
      if (errno == EINTR) continue;
      out->clear();
      return fail(FileRead::Unreadable, std::string("cannot be read (") + std::strerror(errno) + ")");
    }
    // The file may grow while it is read: the cap holds for what is read, not what was seen.
    if (out->size() + static_cast<std::size_t>(n) > maxBytes) {
      out->clear();
      return fail(FileRead::TooLarge, tooLarge);
    }
    out->insert(out->end(), chunk, chunk + n);
  }
  return FileRead::Ok;
}

}  // namespace engine
