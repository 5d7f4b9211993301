/*
 * Holds the generator's shared tools: splitmix64 random numbers, sine, cosine and exp built from
 * plain arithmetic, colour mixing and 8-bit rounding, tileable value noise, median-cut palettes
 * with nearest-colour lookup and ordered dither, and byte-level writers for BMP, GIF, WAVE, PNG
 * and ICO. Indexed images are meant to get their palette from medianCut and their indices from
 * nearestIndex, often with bayer added, before bmp8, bmp4 or gif. png and ico take full-colour
 * images and round them through to8. Each writer appends fields to a byte vector and returns it,
 * and writeFile puts the finished bytes on disk.
 */
#include "common.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

namespace assetgen {

// Each call adds a fixed odd constant to the state and returns a mixed copy of it, so the same
// seed always gives the same sequence.
std::uint64_t Rng::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The top 53 bits are scaled by 1/2^53. The largest result is (2^53 - 1)/2^53, so 1.0 is never
// returned.
double Rng::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

namespace {
constexpr double kPi = 3.14159265358979323846;
}

double dsin(double x) {
    // Reduce to [-pi, pi], then to [-pi/2, pi/2], then a Taylor series.
    const double twoPi = 2 * kPi;
    // k is rounded to the nearest whole number of turns. For example, x = 7 gives k = 1.114, which
    // becomes 1, and x becomes 0.717.
    double k = x / twoPi;
    k = static_cast<double>(static_cast<long long>(k >= 0 ? k + 0.5 : k - 0.5));
    x -= k * twoPi;
    // sin(pi - x) = sin(x) folds the range down to [-pi/2, pi/2]. For example, x = 2 becomes
    // 1.1416, where the series converges fast.
    if (x > kPi / 2) x = kPi - x;
    if (x < -kPi / 2) x = -kPi - x;
    const double x2 = x * x;
    double term = x, sum = x;
    // Eleven more odd terms, up to x^23, are added. Each term comes from the previous one,
    // multiplied by -x^2 / ((2n)(2n+1)).
    for (int n = 1; n < 12; ++n) {
        term *= -x2 / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

// Cosine is sine shifted by a quarter turn.
double dcos(double x) { return dsin(x + kPi / 2); }

double dexp(double x) {
    // e^x = (e^(x/1024))^1024 with a short series for the small argument.
    if (x < -40) return 0;
    const double y = x / 1024.0;
    double term = 1, sum = 1;
    for (int n = 1; n < 10; ++n) {
        term *= y / n;
        sum += term;
    }
    // Squaring ten times raises the sum to the 1024th power. For x = 1, y is about 0.000977, the
    // sum is about 1.000977, and the final result is about 2.718.
    for (int i = 0; i < 10; ++i) sum *= sum;
    return sum;
}

double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
double smoothstep(double e0, double e1, double x) {
    // t is clamped to [0, 1] and eased with 3t^2 - 2t^3, so x halfway between the edges gives 0.5.
    const double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
double mix(double a, double b, double t) { return a + (b - a) * t; }
Rgb mix(const Rgb& a, const Rgb& b, double t) { return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)}; }
Rgb rgb255(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

Color8 to8(const Rgb& c) {
    // Rounds to nearest: 0.5 becomes 127.5 + 0.5, which truncates to 128. Values outside [0, 1]
    // are clamped first.
    auto q = [](double v) { return static_cast<std::uint8_t>(clamp01(v) * 255.0 + 0.5); };
    return {q(c.r), q(c.g), q(c.b)};
}

namespace {
// Hashes a cell's coordinates and the seed to a 24-bit number, then scales it to [0, 1].
double latticeValue(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / 16777215.0;
}
// Keeps negative values in [0, period), for example wrap(-1, 8) = 7.
int wrap(int v, int period) { return ((v % period) + period) % period; }
}  // namespace

double periodicNoise(double x, double y, int periodX, int periodY, std::uint32_t seed) {
    // Casting truncates toward zero, so 1 is taken off for negatives to give the floor: -1.5
    // becomes -2. An exact negative whole number gets tx = 1, which still lands on the same
    // lattice value.
    const double fx = x < 0 ? static_cast<double>(static_cast<long long>(x) - 1) : static_cast<double>(static_cast<long long>(x));
    const double fy = y < 0 ? static_cast<double>(static_cast<long long>(y) - 1) : static_cast<double>(static_cast<long long>(y));
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    double tx = x - fx, ty = y - fy;
    // Easing the fraction makes the noise's slope zero at lattice points, which keeps cell edges
    // from showing.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // Corners are wrapped by the periods, so x and x + periodX read the same lattice values, and
    // the noise repeats.
    auto v = [&](int ix, int iy) { return latticeValue(wrap(ix, periodX), wrap(iy, periodY), seed); };
    const double a = mix(v(x0, y0), v(x0 + 1, y0), tx);
    const double b = mix(v(x0, y0 + 1), v(x0 + 1, y0 + 1), tx);
    return mix(a, b, ty);
}

Palette medianCut(const std::vector<Color8>& samples, int count) {
    // Work on the distinct colours with their counts, in a fixed order.
    std::map<std::uint32_t, std::uint64_t> histogram;
    // Colours are packed as r<<16 | g<<8 | b. The std::map visits them in ascending key order, so
    // the result does not depend on the order of the samples.
    for (const Color8& c : samples) ++histogram[(c.r << 16) | (c.g << 8) | c.b];
    struct Entry {
        std::uint8_t c[3];
        std::uint64_t n;
    };
    std::vector<Entry> colors;
    for (const auto& [key, n] : histogram) {
        colors.push_back({{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                           static_cast<std::uint8_t>(key)},
                          n});
    }
    struct Box {
        std::size_t begin, end;
    };
    // Each box is a range of the colors vector. Splitting re-sorts only inside that range, so the
    // boxes never overlap.
    std::vector<Box> boxes{{0, colors.size()}};
    // Returns the widest channel range of the box and writes that channel to axis. Ties go to the
    // earlier channel because the comparison is strict.
    auto spread = [&](const Box& b, int& axis) {
        int best = -1;
        for (int a = 0; a < 3; ++a) {
            int lo = 255, hi = 0;
            for (std::size_t i = b.begin; i < b.end; ++i) {
                lo = std::min<int>(lo, colors[i].c[a]);
                hi = std::max<int>(hi, colors[i].c[a]);
            }
            if (hi - lo > best) {
                best = hi - lo;
                axis = a;
            }
        }
        return best;
    };
    while (static_cast<int>(boxes.size()) < count) {
        // Split the box with the largest spread weighted by its pixel count.
        std::size_t chosen = boxes.size();
        double bestScore = 0;
        int chosenAxis = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            // A box with a single colour cannot be split.
            if (boxes[i].end - boxes[i].begin < 2) continue;
            int axis = 0;
            const int s = spread(boxes[i], axis);
            std::uint64_t n = 0;
            for (std::size_t k = boxes[i].begin; k < boxes[i].end; ++k) n += colors[k].n;
            // Example: a spread of 40 over 3000 pixels scores 160, which beats a spread of 100
            // over 500 pixels at 150.
            const double score = static_cast<double>(s) * (1.0 + static_cast<double>(n) / 1000.0);
            if (s > 0 && score > bestScore) {
                bestScore = score;
                chosen = i;
                chosenAxis = axis;
            }
        }
        // When no box has any spread left, the loop stops early and the palette has fewer than
        // count colours. Empty samples give an empty palette.
        if (chosen == boxes.size()) break;
        Box box = boxes[chosen];
        // stable_sort keeps the earlier order among equal values, which keeps the output
        // repeatable.
        std::stable_sort(colors.begin() + static_cast<std::ptrdiff_t>(box.begin),
                         colors.begin() + static_cast<std::ptrdiff_t>(box.end),
                         [&](const Entry& a, const Entry& b) { return a.c[chosenAxis] < b.c[chosenAxis]; });
        std::uint64_t total = 0;
        for (std::size_t k = box.begin; k < box.end; ++k) total += colors[k].n;
        std::uint64_t running = 0;
        std::size_t split = box.begin + 1;
        // Splits where the running pixel count first reaches half of the total. The loop stops one
        // short of the end, so both halves keep at least one colour. Example: counts 1, 1, 5, 1
        // give a total of 8. The running sum reaches 7 at k = 2, so split = 3.
        for (std::size_t k = box.begin; k < box.end - 1; ++k) {
            running += colors[k].n;
            split = k + 1;
            if (running * 2 >= total) break;
        }
        boxes[chosen] = {box.begin, split};
        boxes.push_back({split, box.end});
    }
    Palette palette;
    for (const Box& b : boxes) {
        double sum[3] = {0, 0, 0};
        double n = 0;
        // Each palette entry is the pixel-weighted average of its box, rounded to the nearest
        // value.
        for (std::size_t k = b.begin; k < b.end; ++k) {
            for (int a = 0; a < 3; ++a) sum[a] += static_cast<double>(colors[k].c[a]) * colors[k].n;
            n += static_cast<double>(colors[k].n);
        }
        if (n == 0) continue;
        palette.push_back({static_cast<std::uint8_t>(sum[0] / n + 0.5), static_cast<std::uint8_t>(sum[1] / n + 0.5),
                           static_cast<std::uint8_t>(sum[2] / n + 0.5)});
    }
    return palette;
}

int nearestIndex(const Palette& palette, const Rgb& c, int first, int last) {
    // A negative last means the whole palette.
    if (last < 0) last = static_cast<int>(palette.size());
    const Color8 t = to8(c);
    int best = first;
    long bestDistance = -1;
    for (int i = first; i < last; ++i) {
        const long dr = palette[i].r - t.r, dg = palette[i].g - t.g, db = palette[i].b - t.b;
        // Squared distance with weights 3, 4 and 2 for red, green and blue. Example: target
        // (10,0,0) is at 300 from (0,0,0) and at 100 from (10,5,0), so the second entry wins. Ties
        // keep the earlier index, and an empty range returns first.
        const long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

double bayer(int x, int y) {
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // x&3 and y&3 repeat the table every 4 pixels. Table entry 0 gives -0.46875 and 15 gives
    // 0.46875.
    return (m[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
}

namespace {
// Little-endian: put32(0x12345678) appends 78 56 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// Copies exactly four characters with no terminator.
void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

std::vector<std::uint8_t> bmp(const Indexed& image, int bits, int paletteSize) {
    const int rowBits = image.width * bits;
    // Rows are padded to whole 4-byte words. Example: width 10 at 4 bits is 40 bits, which gives
    // an 8-byte stride.
    const int stride = ((rowBits + 31) / 32) * 4;
    // The 14-byte file header, the 40-byte info header and 4 bytes per palette entry come before
    // the pixels.
    const std::uint32_t pixelOffset = 14 + 40 + 4 * paletteSize;
    const std::uint32_t imageSize = static_cast<std::uint32_t>(stride) * image.height;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, pixelOffset + imageSize);
    put32(out, 0);
    put32(out, pixelOffset);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(image.width));
    put32(out, static_cast<std::uint32_t>(image.height));  // positive: bottom-up
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(bits));
    put32(out, 0);  // BI_RGB, uncompressed
    put32(out, imageSize);
    put32(out, 3780);  // 96 dots per inch
    put32(out, 3780);
    put32(out, static_cast<std::uint32_t>(paletteSize));
    put32(out, 0);
    for (int i = 0; i < paletteSize; ++i) {
        // Palette slots beyond the image's own palette are written as black.
        const Color8 c = i < static_cast<int>(image.palette.size()) ? image.palette[i] : Color8{};
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    // Rows are written from the bottom up, which matches the positive height in the header.
    for (int y = image.height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(stride), 0);
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t v = image.index[static_cast<std::size_t>(y) * image.width + x];
            if (bits == 8) {
                row[x] = v;
            } else {
                // At 4 bits, even columns go in the high nibble and odd columns in the low nibble.
                row[x / 2] |= (x % 2 == 0) ? static_cast<std::uint8_t>(v << 4) : v;
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}
}  // namespace

std::vector<std::uint8_t> bmp8(const Indexed& image, int paletteSize) { return bmp(image, 8, paletteSize); }
// The 4-bit form always writes 16 palette entries.
std::vector<std::uint8_t> bmp4(const Indexed& image) { return bmp(image, 4, 16); }

std::vector<std::uint8_t> gif(const Indexed& image) {
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, static_cast<std::uint32_t>(image.width));
    put16(out, static_cast<std::uint32_t>(image.height));
    // The table always has 256 entries, padded with black.
    out.push_back(0xF7);  // global colour table, 8 bits per primary, 256 entries
    out.push_back(0);     // background colour
    out.push_back(0);     // no aspect ratio
    for (int i = 0; i < 256; ++i) {
        const Color8 c = i < static_cast<int>(image.palette.size()) ? image.palette[i] : Color8{};
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
    }
    out.push_back(0x2C);  // image descriptor
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(image.width));
    put16(out, static_cast<std::uint32_t>(image.height));
    out.push_back(0);  // no local table, not interlaced
    out.push_back(8);  // LZW minimum code size

    // LZW with variable code width; the table is reset when it fills up.
    std::vector<std::uint8_t> packed;
    std::uint32_t bitBuffer = 0;
    int bitCount = 0;
    // Codes are packed starting from the least significant bit, and each completed byte is moved
    // out.
    auto emit = [&](int code, int width) {
        bitBuffer |= static_cast<std::uint32_t>(code) << bitCount;
        bitCount += width;
        while (bitCount >= 8) {
            packed.push_back(bitBuffer & 0xFF);
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };
    const int clear = 256, end = 257;
    std::map<std::pair<int, int>, int> table;
    // Codes 0 to 255 stand for single index values, 256 clears the table and 257 ends the data.
    // New strings are numbered from 258 and start 9 bits wide.
    int nextCode = 258, width = 9;
    emit(clear, width);
    int prefix = -1;
    for (std::uint8_t v : image.index) {
        if (prefix < 0) {
            prefix = v;
            continue;
        }
        // If prefix plus v is already a string in the table, that string becomes the new prefix
        // and nothing is emitted yet.
        const auto found = table.find({prefix, v});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        emit(prefix, width);
        table[{prefix, v}] = nextCode++;
        // 4096 is one past the largest 12-bit code. The clear code goes out at the current width
        // before the width drops back to 9.
        if (nextCode == 4096) {
            // The table is full: start afresh.
            emit(clear, width);
            table.clear();
            nextCode = 258;
            width = 9;
        } else if (nextCode > (1 << width)) {
            ++width;
        }
        prefix = v;
    }
    // An empty image leaves no prefix, so only the clear and end codes are written.
    if (prefix >= 0) emit(prefix, width);
    emit(end, width);
    if (bitCount > 0) packed.push_back(bitBuffer & 0xFF);
    // Data goes out in sub-blocks of at most 255 bytes, each preceded by its length. For example,
    // 600 bytes become blocks of 255, 255 and 90.
    for (std::size_t i = 0; i < packed.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, packed.size() - i);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
                   packed.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    out.push_back(0);     // end of image data
    out.push_back(0x3B);  // trailer
    return out;
}

std::vector<std::uint8_t> wave(const std::vector<std::int16_t>& samples, int rate, int trailingBytes) {
    std::vector<std::uint8_t> out;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    putTag(out, "RIFF");
    // The RIFF size counts "WAVE" (4 bytes), the fmt chunk (8 + 16) and the data header (8), plus
    // the data. The trailing bytes are not counted.
    put32(out, 4 + 8 + 16 + 8 + dataSize);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    // PCM format, one channel, a byte rate of rate * 2, 2-byte frames and 16 bits per sample.
    put16(out, 1);
    put16(out, 1);
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate * 2));
    put16(out, 2);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataSize);
    // Casting to uint16 keeps the two's-complement bits, which are then written little-endian.
    for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
    // Zero bytes are appended after the data chunk but left out of every size field.
    for (int i = 0; i < trailingBytes; ++i) out.push_back(0);
    return out;
}

namespace {
std::uint8_t byte255(double v) { return static_cast<std::uint8_t>(clamp01(v) * 255.0 + 0.5); }
}  // namespace

std::vector<std::uint8_t> png(const Image& image, const std::vector<double>* alpha) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < image.height; ++y) {
        // Each row starts with filter type 0, meaning no filter. With alpha there are 4 bytes per
        // pixel, otherwise 3. Alpha must hold width * height values.
        raw.push_back(0);
        for (int x = 0; x < image.width; ++x) {
            const Color8 c = to8(image.at(x, y));
            raw.push_back(c.r);
            raw.push_back(c.g);
            raw.push_back(c.b);
            if (alpha != nullptr) raw.push_back(byte255((*alpha)[static_cast<std::size_t>(y) * image.width + x]));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    // Compression level 9. A zlib error is thrown as an exception rather than producing a broken
    // file.
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        throw std::runtime_error("compression failed");
    }
    packed.resize(packedSize);
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Each chunk is written as a big-endian length, then the tag and data, then a CRC-32 computed
    // over the tag and data.
    auto chunk = [&](const char* tag, const std::vector<std::uint8_t>& data) {
        const std::uint32_t n = static_cast<std::uint32_t>(data.size());
        for (int s = 24; s >= 0; s -= 8) out.push_back((n >> s) & 0xFF);
        std::vector<std::uint8_t> body(tag, tag + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
        for (int s = 24; s >= 0; s -= 8) out.push_back((crc >> s) & 0xFF);
    };
    std::vector<std::uint8_t> header;
    for (std::uint32_t v : {static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height)}) {
        for (int s = 24; s >= 0; s -= 8) header.push_back((v >> s) & 0xFF);
    }
    // 8 bits per channel and colour type 6 (RGBA) or 2 (RGB), followed by default compression,
    // filter and no interlace.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(alpha != nullptr ? 6 : 2), 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return out;
}

std::vector<std::uint8_t> ico(const std::vector<Rgba>& pictures) {
    std::vector<std::uint8_t> out;
    auto u16 = [](std::vector<std::uint8_t>& v, unsigned n) { v.insert(v.end(), {std::uint8_t(n), std::uint8_t(n >> 8)}); };
    auto u32 = [&](std::vector<std::uint8_t>& v, std::uint32_t n) { u16(v, n & 0xFFFF), u16(v, n >> 16); };
    std::vector<std::vector<std::uint8_t>> images;
    for (const Rgba& p : pictures) {
        const int n = p.rgb.width;
        // Pictures 256 pixels wide or more are stored as complete PNG files. Width is used as the
        // height too, since each Rgba is square.
        if (n >= 256) {
            images.push_back(png(p.rgb, &p.alpha));
            continue;
        }
        // BITMAPINFOHEADER with twice the height (colour, then mask), rows
        // bottom-up; the mask's rows are padded to 32 bits.
        std::vector<std::uint8_t> dib;
        // The height is doubled because the colour rows are followed by the mask rows. It has one
        // plane and 32 bits per pixel, and the six remaining fields are zero.
        u32(dib, 40), u32(dib, n), u32(dib, 2 * n), u16(dib, 1), u16(dib, 32);
        u32(dib, 0), u32(dib, 0), u32(dib, 0), u32(dib, 0), u32(dib, 0), u32(dib, 0);
        for (int y = n - 1; y >= 0; --y) {
            for (int x = 0; x < n; ++x) {
                const Color8 c = to8(p.rgb.at(x, y));
                dib.insert(dib.end(), {c.b, c.g, c.r, byte255(p.alpha[static_cast<std::size_t>(y) * n + x])});
            }
        }
        // The 1-bit mask's rows are padded to 32 bits. For example, n = 48 gives 8 bytes per row.
        const int stride = (n + 31) / 32 * 4;
        for (int y = n - 1; y >= 0; --y) {
            std::vector<std::uint8_t> row(stride, 0);
            for (int x = 0; x < n; ++x) {
                // A pixel less than half opaque sets its mask bit, starting from the high bit of
                // each byte.
                if (p.alpha[static_cast<std::size_t>(y) * n + x] < 0.5) row[x / 8] |= 0x80 >> (x % 8);
            }
            dib.insert(dib.end(), row.begin(), row.end());
        }
        images.push_back(dib);
    }
    // The header has a reserved 0, type 1 and the picture count. The entries take 16 bytes each,
    // so the image data starts at 6 + 16 * count.
    u16(out, 0), u16(out, 1), u16(out, static_cast<unsigned>(pictures.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const int n = pictures[i].rgb.width;
        // A size byte of 0 stands for 256.
        out.push_back(static_cast<std::uint8_t>(n >= 256 ? 0 : n));
        out.push_back(static_cast<std::uint8_t>(n >= 256 ? 0 : n));
        out.push_back(0), out.push_back(0);
        u16(out, 1), u16(out, 32), u32(out, static_cast<std::uint32_t>(images[i].size())), u32(out, offset);
        // Offsets accumulate in the order the pictures were given, which matches the order they
        // are appended below.
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
    return out;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Binary mode, so the bytes are written unchanged. A failed open or write leaves the stream
    // false, which throws.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace assetgen
