#pragma once

#include <cstddef>

namespace ppdev_model {

// Copies between the caller's memory and the model's as the kernel's
// copy_from_user and copy_to_user do: an address the process cannot access
// fails (false) instead of crashing it, so an argument passed by value where
// the driver expects a pointer gets EFAULT, as it would from the kernel.
bool copyFromUser(void* to, const void* from, std::size_t count);
bool copyToUser(void* to, const void* from, std::size_t count);

}  // namespace ppdev_model
