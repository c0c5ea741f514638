#pragma once
// `orvex api`: the script API reference, generated from the registration the script host makes.

namespace runner {

// Registers the framework in a fresh script runtime exactly as the host does and prints the
// Markdown reference to standard output. Returns the process status.
int PrintApiReference();

}  // namespace runner
