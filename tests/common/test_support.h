#pragma once
// Small helpers shared by the test programs: whole files as bytes (whole_file.h), and counting
// kinds.

#include "field.h"
#include "whole_file.h"

inline int CountKind(const Field& field, uint8_t kind) {
    int n = 0;
    for (const auto& row : field) {
        for (uint8_t k : row) {
            n += k == kind;
        }
    }
    return n;
}
