#pragma once
// What korridon-map's commands say about their outputs: a write that failed. The tool's name and
// running out of memory, which the libraries say too, are in text/shared_texts.h.

// Errors on stderr: "korridon-map: " comes before each.
constexpr const char* TEXT_CANNOT_SAVE = "%s: cannot save: %s\n";
constexpr const char* TEXT_CHANGED_SINCE_READ =
    "the file changed since it was read; it was left as it is";
constexpr const char* TEXT_OUTPUT_CANNOT_WRITE = "%s: cannot write: %s\n";
constexpr const char* TEXT_CHANGED_WHILE_WRITING =
    "another program replaced the file meanwhile; it was left as it is";
constexpr const char* TEXT_OUTPUT_IS_INPUT = "it is one of the inputs; nothing was written";
// A FIFO, device or file in a sticky folder that others may write, owned by neither the
// folder's owner nor the user.
constexpr const char* TEXT_PLANTED =
    "it is another user's, in a shared folder; nothing was written";
// The link's name: a link in a sticky folder that others may write, made by neither the
// folder's owner nor the user.
constexpr const char* TEXT_LINK_NOT_FOLLOWED =
    "%s: not followed: a symbolic link that another user made in a shared folder\n";
constexpr const char* TEXT_STDOUT_NAME = "standard output";
