#pragma once
// Saving a map file so that the old file survives every failure.

#include "field.h"

// Writes the field to a new file beside the target, flushes and syncs it, and renames it over
// the target only when every step succeeded; nothing is left behind on failure. A symbolic link
// is followed and its target replaced; a replaced file keeps its permission bits. A target that
// is not a regular file, or that is read-only (for root too), is refused untouched.
// Returns 0, or the errno of the step that failed.
int SaveMapFile(const char* path, const Field& field);
