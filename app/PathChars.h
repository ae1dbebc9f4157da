#pragma once

// The dialog's paths (its fields, the pickers, a dropped file) are held in buffers of this many
// UTF-16 code units: at most 259 characters and the terminator.
constexpr int kPathChars = 260;
