#pragma once

#include <QtGlobal>
#include <cstring>

// Copies n bytes of UTF-8 changing the case of the 26 ASCII letters from `from` on ('a': to upper
// case, as the card search compares; 'A': to lower case, as NOCASE sorts), eight bytes at a time.
// Bytes of other characters all have the top bit set and pass unchanged.
inline void foldCopy(char* out, const char* in, int n, char from)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    const quint64 low = quint64(0x80 - (unsigned char)from) * ones;
    const quint64 high = quint64(0x80 - (unsigned char)from - 26) * ones;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 x;
        memcpy(&x, in + i, 8);
        const quint64 seven = x & (0x7f * ones);
        const quint64 mask = ((seven + low) & ~(seven + high)) & ~x & (0x80 * ones);
        x ^= mask >> 2;
        memcpy(out + i, &x, 8);
    }
    for (; i < n; ++i) {
        const unsigned char c = (unsigned char)in[i];
        out[i] = char(c >= (unsigned char)from && c < (unsigned char)from + 26 ? c ^ 0x20 : c);
    }
}
