#include "platform/handle_identity.h"

namespace zavtok {

bool DifferentOpenFiles(const HandleFacts& input, const HandleFacts& output,
                        OpenFileAnswer kernel) {
  if (!input.open || !output.open) return input.open != output.open;
  if (kernel == OpenFileAnswer::Same) return false;
  if (!input.status_known || !output.status_known) return true;
  // A terminal opened twice, or once by its name and once as /dev/tty, is still the one screen.
  if (input.terminal && output.terminal) return input.terminal_device != output.terminal_device;
  if (kernel == OpenFileAnswer::Refused) {
    return input.status.st_dev != output.status.st_dev ||
           input.status.st_ino != output.status.st_ino;
  }
  return true;
}

}  // namespace zavtok
