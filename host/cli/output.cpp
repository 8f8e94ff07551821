/*
 * Empties the stream buffer to its descriptor when it fills or is flushed, retrying interrupted
 * and partial writes until the first error, which then stops all further writing.
 */
#include "cli/output.h"

#include <unistd.h>

#include <cerrno>

namespace host::cli {

bool DescriptorBuf::Drain() {
  const char* data = pbase();
  std::size_t left = static_cast<std::size_t>(pptr() - pbase());
  while (left > 0 && FError == 0) {
    const ssize_t n = ::write(FFd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      FError = n < 0 ? errno : EIO;
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // Reset even after an error: unwritten bytes are dropped, leaving room for overflow() to store
  // its character.
  setp(FBuffer, FBuffer + sizeof FBuffer);
  return FError == 0;
}

DescriptorBuf::int_type DescriptorBuf::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int DescriptorBuf::sync() {
  return Drain() ? 0 : -1;
}

}  // namespace host::cli
