#pragma once

// How the fuzz targets cut their input into reads. The first byte gives
// the number of cuts (0-15), the next bytes the length of each cut piece in
// turn; the rest is the payload, and what the cuts leave of it is the last
// piece. A length of 0 gives an empty read.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

struct FuzzInput
{
    std::vector<int> lengths;   // of every piece but the last
    const uint8_t *payload = nullptr;
    size_t size = 0;
};

inline FuzzInput split_fuzz_input(const uint8_t *data, size_t size)
{
    FuzzInput in;
    size_t i = 0;
    const size_t cuts = size > 0 ? data[i++] % 16 : 0;
    while (in.lengths.size() < cuts && i < size)
        in.lengths.push_back(data[i++]);
    in.payload = data + i;
    in.size = size - i;
    return in;
}

// Start and length of each piece of a payload of `total` units, the last
// piece included; lengths past the end are cut short.
inline std::vector<std::pair<int, int>> fuzz_pieces(const std::vector<int> &lengths, int total)
{
    std::vector<std::pair<int, int>> pieces;
    int at = 0;
    for (int length : lengths) {
        const int n = length < total - at ? length : total - at;
        pieces.emplace_back(at, n);
        at += n;
    }
    pieces.emplace_back(at, total - at);
    return pieces;
}

// Stops the run with the input written out (libFuzzer's crash handling).
#define FUZZ_CHECK(cond)                                                          \
    do {                                                                          \
        if (!(cond)) {                                                            \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            abort();                                                              \
        }                                                                         \
    } while (0)
