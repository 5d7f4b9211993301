/*
 * Builds every picture and the sea sound from fixed seeds and constants, so each run gives the
 * same output. Each picture is first drawn in floating-point RGB into an Image, then turned into
 * an Indexed picture whose palette comes from median cut, with an ordered dither offset added
 * before each nearest-colour lookup. The sky and the town sheet share their first 128 palette
 * entries, so town pieces can be pasted into the sky index for index. The balloon stacks its
 * picture above an AND mask in one double-height Indexed picture, and the moon keeps entry 0 for
 * pure black. makeIcons reuses makePreview and makeBalloon and composites the balloon the same way
 * the contact sheet does.
 */
#include "pictures.h"

#include <algorithm>
#include <cmath>

#include "font.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Quantises an image to a palette made for it, with a light ordered dither.
Indexed quantize(const Image& image, int colors, double dither) {
    // The palette is built once from all pixels. Each pixel then gets the same Bayer offset,
    // scaled by `dither`, added to all three channels before its nearest palette entry is chosen,
    // so a dither of 0 gives plain nearest-colour mapping. Indices are stored as bytes, so callers
    // pass at most 256 colours.
    std::vector<Color8> samples;
    samples.reserve(image.pixels.size());
    for (const Rgb& c : image.pixels) samples.push_back(to8(c));
    Indexed out(image.width, image.height);
    out.palette = medianCut(samples, colors);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            Rgb c = image.at(x, y);
            const double d = bayer(x, y) * dither;
            c = {c.r + d, c.g + d, c.b + d};
            out.at(x, y) = static_cast<std::uint8_t>(nearestIndex(out.palette, c));
        }
    }
    return out;
}

// --- Sky and town -------------------------------------------------------

constexpr int kSkyW = 1820, kSkyH = 410, kTownW = 591, kTownH = 127;

// The hill behind the shore: its surface row in town-sheet coordinates.
double hillSurface(double sx) {
    // Control points are (column, surface row) pairs in town-sheet coordinates, sorted by column.
    // Between neighbours the row is eased with a half cosine, so the slope is flat at each point.
    // Example: sx = 40 lies halfway between (0, 119) and (80, 117), so t = 0.5 and s = 0.5, giving
    // row 118.
    static const double points[][2] = {
        {-70, 127}, {0, 119}, {80, 117}, {118, 108}, {138, 88}, {150, 76}, {165, 72}, {182, 74}, {200, 84},
        {220, 76},  {240, 68}, {262, 64}, {286, 67}, {300, 80}, {320, 92}, {340, 95}, {356, 92}, {380, 72},
        {405, 53},  {423, 48}, {440, 52}, {460, 66}, {480, 86}, {492, 104}, {505, 114}, {530, 118}, {590, 119},
        {660, 127}};
    const int n = sizeof points / sizeof points[0];
    // Outside the first and last points the surface is reported at row 200, below all 127 rows of
    // the town sheet, so callers find no land there.
    if (sx <= points[0][0] || sx >= points[n - 1][0]) return 200;  // no land
    for (int i = 0; i + 1 < n; ++i) {
        if (sx <= points[i + 1][0]) {
            const double t = (sx - points[i][0]) / (points[i + 1][0] - points[i][0]);
            // s goes from 0 to 1 as t does, but starts and ends with zero slope; t = 0.25 gives s
            // ≈ 0.146.
            const double s = 0.5 - 0.5 * dcos(t * kPi);
            return mix(points[i][1], points[i + 1][1], s);
        }
    }
    return 200;
}

Rgb skyColor(int x, int y) {
    // The upper 55 % of the rows blend linearly from top to middle, and lower rows ease into the
    // horizon colour; row 0 is exactly `top`.
    const double t = y / static_cast<double>(kSkyH - 1);
    const Rgb top = rgb255(58, 116, 196), middle = rgb255(118, 168, 222), horizon = rgb255(214, 228, 238);
    Rgb c = t < 0.55 ? mix(top, middle, t / 0.55) : mix(middle, horizon, smoothstep(0.55, 1.0, t));

    // Soft clouds: periodic noise that wraps after 1820 columns, flattened.
    auto density = [&](double yy) {
        double n = 0, amplitude = 0.5;
        for (int octave = 0; octave < 5; ++octave) {
            // Each octave doubles the cells (6, 12, 24, 48, 96) and halves the amplitude. Because
            // x * scale spans exactly `cells` across 1820 columns and `cells` is passed as the
            // horizontal period, each octave repeats across the sky's width. Rows are stretched by
            // 2.6 and shifted by 17 per octave so the octaves do not line up.
            const int cells = 6 << octave;
            const double scale = cells / static_cast<double>(kSkyW);
            n += amplitude * periodicNoise(x * scale, yy * scale * 2.6 + octave * 17.0, cells, 1 << 20, 11 + octave);
            amplitude *= 0.5;
        }
        // Clouds fade in between rows 20 and 110 and out between 250 and 360, leaving the top and
        // the horizon clear. The noise is thresholded between 0.50 and 0.78 so that only separate
        // soft patches remain.
        const double band = smoothstep(20, 110, yy) * (1 - smoothstep(250, 360, yy));
        return smoothstep(0.50, 0.78, n) * band;
    };
    const double d = density(y);
    if (d > 0) {
        // Sampling the density 7 rows higher gives clouds a shaded underside: more cloud above
        // moves the colour toward `shade`, while the pixel's own density pulls it back toward
        // `lit`.
        const double above = density(y - 7);
        const Rgb lit = rgb255(250, 251, 253), shade = rgb255(178, 190, 212);
        const Rgb cloud = mix(lit, shade, clamp01(above * 1.3 - d * 0.3));
        // Opacity reaches 1 once density is about 0.71 (1 / 1.4).
        c = mix(c, cloud, clamp01(d * 1.4));
    }

    // The empty shore: land below the hill's surface.
    const double sx = x - kTownX, sy = y - kTownY;
    // sx and sy place the sky pixel in town-sheet coordinates. The town sheet starts as a copy of
    // this sky, so this bare shore shows wherever no piece has been pasted yet.
    const double surface = hillSurface(sx);
    if (sy >= surface) {
        const double grass = periodicNoise(x * 0.15, y * 0.3, 1 << 20, 1 << 20, 31);
        // Depth darkens the land over the first 40 rows below the surface, up to 60 % of the way
        // to the darker green, and grass noise adds up to 30 % more.
        const double depth = clamp01((sy - surface) / 40.0);
        Rgb land = mix(rgb255(122, 146, 108), rgb255(92, 118, 88), depth * 0.6 + grass * 0.3);
        if (sy >= surface && sy < surface + 1.5) land = mix(land, rgb255(150, 168, 128), 0.5);  // lit ridge
        // The rock test comes after the beach test, so where both hold (columns 488 to 494, rows
        // 123 and below) the pixel becomes rock.
        if (sy >= 123 && sx < 495) land = mix(rgb255(212, 200, 164), rgb255(190, 178, 144), grass);  // beach
        if (sx >= 488 && sy >= 114) land = mix(rgb255(128, 122, 112), rgb255(96, 92, 86), grass);  // rocks
        // All land colours, beach and rocks included, are blended 22 % toward the horizon colour.
        c = mix(land, horizon, 0.22);  // distance haze
    }
    return c;
}

// Both corners are inclusive and the rectangle is clipped to the image. x0 > x1 or y0 > y1 draws
// nothing, and fillRect(img, 5, 3, 5, 3, c) sets one pixel.
void fillRect(Image& img, int x0, int y0, int x1, int y1, const Rgb& c) {
    for (int y = std::max(0, y0); y <= std::min(img.height - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(img.width - 1, x1); ++x) img.at(x, y) = c;
}

Rgb shadeOf(const Rgb& c, double f) { return {c.r * f, c.g * f, c.b * f}; }

// A house: walls from `bottom` up `wallH` rows, a gable roof `roofH` rows.
void house(Image& img, int x0, int x1, int bottom, int wallH, int roofH, const Rgb& wall, const Rgb& roof,
           bool door = true) {
    // wallTop makes the walls exactly wallH rows tall: bottom 126 with wallH 15 fills rows 112 to
    // 126. The roof then takes the roofH rows just above.
    const int wallTop = bottom - wallH + 1;
    fillRect(img, x0, wallTop, x1, bottom, wall);
    fillRect(img, x1 - 1, wallTop, x1, bottom, shadeOf(wall, 0.82));  // shaded side
    const double cx = (x0 + x1) / 2.0;
    for (int r = 0; r < roofH; ++r) {
        // The roof half-width grows linearly down to half the wall width plus one, giving a
        // one-pixel eave on each side. For the fisherman's house (104 to 125, roofH 9) the full
        // half-width is 11.5, and the top row's is 11.5 × (1 − 8/9 × 0.55) ≈ 5.9.
        const double half = (x1 - x0) / 2.0 + 1 - (roofH - 1 - r) * ((x1 - x0) / 2.0 + 1) / roofH * 0.55;
        const int y = wallTop - roofH + r;
        // Rounding the ends outward keeps each roof row at least as wide as its exact span. The
        // bottom roof row is darker, and the last two columns of each row form the shaded side.
        const int a = static_cast<int>(std::floor(cx - half)), b = static_cast<int>(std::ceil(cx + half));
        fillRect(img, a, y, b, y, r == roofH - 1 ? shadeOf(roof, 0.75) : roof);
        fillRect(img, b - 1, y, b, y, shadeOf(roof, 0.8));
    }
    const Rgb window = rgb255(58, 66, 84);
    // Windows are 2 × 2 squares every 4 columns and 5 rows, starting 2 pixels in from the left
    // wall and the wall top. One is placed only if it ends at least 2 columns from the right edge
    // and 3 rows above the bottom, so small houses get fewer windows or none.
    for (int wx = x0 + 2; wx + 1 <= x1 - 2; wx += 4) {
        for (int wy = wallTop + 2; wy + 1 <= bottom - 3; wy += 5) fillRect(img, wx, wy, wx + 1, wy + 1, window);
    }
    // The door is 2 columns wide and 4 rows tall at the centre and is painted over any window
    // there. It is skipped when `door` is false or the walls span fewer than 6 columns.
    if (door && x1 - x0 >= 6) fillRect(img, static_cast<int>(cx), bottom - 3, static_cast<int>(cx) + 1, bottom,
                                         rgb255(104, 72, 50));
}

void tree(Image& img, int cx, int bottom, int radius, std::uint32_t seed) {
    // The trunk is 2 columns wide and radius + 1 rows tall, ending at `bottom`.
    fillRect(img, cx, bottom - radius, cx + 1, bottom, rgb255(92, 70, 48));
    // With radius 5 and bottom 77, cy = 70 (radius / 2 is integer division). The crown then covers
    // rows 65 to 75 and hides the top of the trunk, which spans rows 72 to 77.
    const int cy = bottom - radius - radius / 2;
    for (int y = cy - radius; y <= cy + radius; ++y) {
        for (int x = cx - radius; x <= cx + radius + 1; ++x) {
            // dx is offset by half a pixel so the crown is centred between the trunk's two
            // columns, and the x loop runs one column further right to match.
            const double dx = x - cx - 0.5, dy = y - cy;
            if (dx * dx + dy * dy > radius * radius) continue;
            const double n = periodicNoise(x * 0.8, y * 0.8, 1 << 20, 1 << 20, seed);
            // Light falls from the upper left, where dx + dy is negative and raises `light`. The
            // noise shifts it by half its distance from 0.5.
            const double light = clamp01(0.5 - (dx + dy) / (2.5 * radius) + (n - 0.5) * 0.5);
            img.at(x, y) = mix(rgb255(44, 78, 44), rgb255(96, 138, 72), light);
        }
    }
}

// Draws the town in numbered steps onto a sheet that already holds the bare shore, so later steps
// paint over earlier ones where they overlap. townPieces lists the rectangles taken from this
// sheet, in the same order as the steps.
void buildTown(Image& t) {
    const Rgb white = rgb255(236, 232, 218), cream = rgb255(230, 212, 172), pink = rgb255(222, 182, 166),
              yellow = rgb255(232, 212, 140), blue = rgb255(182, 202, 216);
    const Rgb terracotta = rgb255(176, 82, 56), darkRed = rgb255(140, 62, 50), slate = rgb255(92, 98, 114);

    // 1: the quay along the water.
    for (int y = 119; y <= 126; ++y) {
        // Quay stones: row 119 is the lit top edge, and rows 125 and 126 are the dark foot.
        for (int x = 0; x <= 101; ++x) {
            Rgb stone = rgb255(158, 152, 140);
            if (y == 119) stone = rgb255(190, 186, 176);
            if (y >= 125) stone = rgb255(104, 104, 98);
            // Mortar joints: one full joint along row 122, plus vertical joints every 7 columns in
            // rows 120 to 124. Below row 122 the vertical joints are shifted 3 columns so the two
            // courses are staggered: columns 0, 7, 14 above and 4, 11, 18 below.
            const bool joint = (y == 122) || ((x + (y > 122 ? 3 : 0)) % 7 == 0 && y > 119 && y < 125);
            t.at(x, y) = joint ? shadeOf(stone, 0.78) : stone;
        }
    }
    // Bollards stand at columns 8, 30, 52, 74 and 96.
    for (int x = 8; x < 100; x += 22) fillRect(t, x, 117, x + 1, 118, rgb255(60, 60, 64));  // bollards
    fillRect(t, 8, 117, 101, 118, t.at(8, 117));

    // 2: a fisherman's house on the shore.
    house(t, 104, 125, 126, 15, 9, white, terracotta);
    // 3: the lighthouse on its rocks.
    for (int y = 115; y <= 126; ++y)
        for (int x = 493; x <= 525; ++x) {
            // The rock mound's top edge rises from row 115 at column 509 to about row 120.6 at
            // columns 493 and 525, because the edge row is 115 + 6 × |x − 509| / 17.
            const double n = periodicNoise(x * 0.5, y * 0.5, 1 << 20, 1 << 20, 77);
            const double edge = std::abs(x - 509) / 17.0;
            if (y >= 115 + edge * 6) t.at(x, y) = mix(rgb255(88, 84, 80), rgb255(140, 132, 122), n);
        }
    for (int y = 64; y <= 116; ++y) {
        // The tower tapers from a half-width of 6.5 at row 116 to 4.0 at row 64. It is striped in
        // bands 9 rows tall, starting red at the top (rows 64 to 72).
        const double half = 6.5 - (116 - y) * 2.5 / 52.0;
        const bool red = ((y - 64) / 9) % 2 == 0;
        for (int x = static_cast<int>(509 - half); x <= static_cast<int>(509 + half); ++x) {
            // `side` goes from 0 at the left edge to 1 at the right; the right 60 % darkens by up
            // to 30 %.
            const double side = (x - (509 - half)) / (2 * half);
            const Rgb base = red ? rgb255(196, 58, 52) : rgb255(240, 238, 232);
            t.at(x, y) = shadeOf(base, 1.0 - 0.3 * smoothstep(0.4, 1.0, side));
        }
    }
    fillRect(t, 502, 61, 516, 63, rgb255(60, 60, 66));   // gallery
    fillRect(t, 505, 55, 513, 60, rgb255(255, 240, 168)); // lantern
    fillRect(t, 505, 57, 505, 60, rgb255(70, 70, 76));
    fillRect(t, 513, 57, 513, 60, rgb255(70, 70, 76));
    fillRect(t, 506, 53, 512, 54, rgb255(150, 44, 40));  // roof
    fillRect(t, 508, 52, 510, 52, rgb255(150, 44, 40));
    // 4: the jetty with a boat alongside.
    fillRect(t, 526, 115, 589, 116, rgb255(146, 114, 82));
    fillRect(t, 526, 117, 589, 117, rgb255(104, 82, 60));
    // Jetty piles stand every 8 columns from 528 to 584, each 2 columns wide and 8 rows deep.
    for (int x = 528; x <= 588; x += 8) fillRect(t, x, 118, x + 1, 125, rgb255(84, 66, 48));
    fillRect(t, 560, 120, 580, 122, rgb255(40, 78, 140));
    fillRect(t, 562, 123, 578, 124, rgb255(30, 58, 104));
    fillRect(t, 560, 119, 580, 119, rgb255(236, 234, 226));
    fillRect(t, 570, 112, 570, 118, rgb255(120, 96, 70));  // mast
    // 5: a sailing boat drawn up on the beach.
    fillRect(t, 174, 118, 190, 119, rgb255(44, 84, 150));
    fillRect(t, 176, 120, 188, 121, rgb255(34, 64, 112));
    fillRect(t, 174, 117, 190, 117, rgb255(236, 234, 226));
    fillRect(t, 181, 109, 181, 116, rgb255(110, 86, 62));
    // The sail is a triangle: row 110 spans columns 182 to 183, and each lower row adds one
    // column, reaching 182 to 188 at row 115.
    for (int y = 110; y <= 115; ++y) fillRect(t, 182, y, 182 + (y - 109), y, rgb255(244, 242, 232));
    // 6: a small house on the slope.
    house(t, 305, 320, 101, 9, 5, yellow, darkRed);
    // 7: the inn.
    house(t, 262, 300, 102, 13, 7, cream, slate);
    // 8: trees on the knoll.
    tree(t, 156, 77, 5, 41);
    tree(t, 170, 77, 6, 42);
    // 9: the chapel on the hill.
    house(t, 250, 284, 69, 9, 6, white, slate, false);
    // The chapel tower stands left of the nave, with a shaded right edge and one window. The spire
    // above it narrows from a half-width of 4 at row 51 to 1 at row 44.
    fillRect(t, 241, 52, 249, 69, rgb255(226, 220, 204));
    fillRect(t, 248, 52, 249, 69, rgb255(190, 184, 170));
    fillRect(t, 244, 56, 245, 59, rgb255(58, 66, 84));
    for (int y = 44; y <= 51; ++y) {
        const int half = (y - 44) / 2 + 1;
        fillRect(t, 245 - half, y, 245 + half, y, rgb255(84, 90, 104));
    }
    // 10: the harbour row.
    const Rgb rowWalls[] = {pink, white, yellow, blue, cream};
    const Rgb rowRoofs[] = {terracotta, slate, darkRed, terracotta, slate};
    // Six edges bound five houses, and each house ends one column before the next edge, so the row
    // is continuous: pink 406 to 422, white 423 to 439, and so on up to 489.
    const int rowEdges[] = {406, 423, 440, 457, 474, 490};
    const int rowHeights[] = {20, 16, 22, 18, 14};
    for (int i = 0; i < 5; ++i) {
        house(t, rowEdges[i], rowEdges[i + 1] - 1, 126, rowHeights[i], 8, rowWalls[i], rowRoofs[i]);
    }
    // 11: the bell tower on the summit.
    fillRect(t, 411, 47, 435, 53, rgb255(176, 168, 150));
    fillRect(t, 416, 18, 430, 53, rgb255(214, 206, 186));
    fillRect(t, 428, 18, 430, 53, rgb255(176, 168, 150));
    fillRect(t, 419, 22, 421, 28, rgb255(50, 52, 64));
    fillRect(t, 425, 22, 427, 28, rgb255(50, 52, 64));
    fillRect(t, 421, 36, 424, 38, rgb255(240, 236, 220));  // clock face
    fillRect(t, 415, 16, 431, 17, rgb255(150, 142, 126));
    // The spire's half-width grows by 8 columns over 12 rows with integer division, from 0 at row
    // 4 to 7 at row 15; every third row is darker.
    for (int y = 4; y <= 15; ++y) {
        const int half = (y - 4) * 8 / 12;
        fillRect(t, 423 - half, y, 423 + half, y, y % 3 == 0 ? rgb255(70, 76, 90) : rgb255(88, 94, 110));
    }
    // 12 to 17: more houses.
    house(t, 380, 403, 126, 14, 7, blue, terracotta);
    house(t, 297, 316, 126, 13, 7, cream, darkRed);
    house(t, 317, 336, 126, 11, 8, white, terracotta);
    house(t, 337, 357, 126, 14, 6, pink, slate);
    house(t, 358, 377, 126, 12, 8, yellow, terracotta);
    house(t, 248, 270, 126, 14, 8, white, darkRed);
    house(t, 271, 294, 126, 12, 9, blue, slate);
    house(t, 169, 184, 96, 10, 6, pink, terracotta);
    house(t, 201, 226, 124, 14, 8, yellow, slate);
    tree(t, 236, 124, 6, 43);
    house(t, 323, 351, 103, 10, 5, white, terracotta);
}

}  // namespace

// Each entry is x, y, width and height on the town sheet, in the order of buildTown's steps. The
// first, {0, 119, 102, 8}, spans the quay's columns 0 to 101 and rows 119 to 126. skyAtStage
// pastes the first `stage` entries, so stage 17 shows the whole town.
const std::array<Piece, 17>& townPieces() {
    static const std::array<Piece, 17> pieces = {{{0, 119, 102, 8},
                                                  {103, 102, 24, 25},
                                                  {493, 53, 33, 74},
                                                  {521, 112, 69, 14},
                                                  {172, 109, 20, 13},
                                                  {304, 87, 18, 15},
                                                  {261, 82, 41, 21},
                                                  {149, 59, 30, 19},
                                                  {240, 44, 46, 26},
                                                  {405, 96, 87, 31},
                                                  {408, 4, 31, 50},
                                                  {379, 105, 26, 22},
                                                  {296, 105, 83, 22},
                                                  {247, 104, 49, 23},
                                                  {168, 79, 18, 18},
                                                  {200, 100, 45, 25},
                                                  {322, 88, 31, 16}}};
    return pieces;
}

// Expands each index through the palette back to RGB, on the 0 to 255 scale that rgb255 takes.
Image toImage(const Indexed& picture) {
    Image image(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Color8 c = picture.color(x, y);
            image.at(x, y) = rgb255(c.r, c.g, c.b);
        }
    return image;
}

SkyAndTown makeSkyAndTown() {
    // The sky is computed once per pixel at full resolution, before any quantising.
    Image sky(kSkyW, kSkyH);
    for (int y = 0; y < kSkyH; ++y)
        for (int x = 0; x < kSkyW; ++x) sky.at(x, y) = skyColor(x, y);

    // The town sheet starts as the sky under it, so that every piece carries
    // exactly the background it is pasted on.
    Image town(kTownW, kTownH);
    // The copy uses the offset kTownX, kTownY, the same one skyAtStage pastes with.
    for (int y = 0; y < kTownH; ++y)
        for (int x = 0; x < kTownW; ++x) town.at(x, y) = sky.at(x + kTownX, y + kTownY);
    buildTown(town);

    // One 128-colour palette serves the town sheet and the sky under it;
    // the sky's other 128 colours serve the rest of the sky.
    std::vector<Color8> townSamples, restSamples;
    // The town palette learns from both the built town sheet and the bare sky in the town's
    // columns from row kTownY down, so the shore before and after building maps onto the same 128
    // colours.
    for (const Rgb& c : town.pixels) townSamples.push_back(to8(c));
    for (int y = 0; y < kSkyH; ++y)
        for (int x = 0; x < kSkyW; ++x) {
            const bool inTown = x >= kTownX && x < kTownX + kTownW && y >= kTownY;
            (inTown ? townSamples : restSamples).push_back(to8(sky.at(x, y)));
        }
    Palette townPalette = medianCut(townSamples, 128);
    // resize fixes the palette at exactly 128 entries, so the rest of the sky's palette starts at
    // index 128 however many colours median cut returns.
    townPalette.resize(128);
    Palette restPalette = medianCut(restSamples, 128);
    restPalette.resize(128);

    constexpr double kDither = 3.0 / 255.0;
    SkyAndTown out{Indexed(kSkyW, kSkyH), Indexed(kTownW, kTownH)};
    out.town.palette = townPalette;
    for (int y = 0; y < kTownH; ++y)
        for (int x = 0; x < kTownW; ++x) {
            Rgb c = town.at(x, y);
            // The town's dither uses sky coordinates, so a pasted pixel gets the same Bayer offset
            // as the sky pixel under it. Unbuilt parts of a piece are then the same colour, with
            // the same offset, matched against the same 128 entries.
            const double d = bayer(x + kTownX, y + kTownY) * kDither;
            out.town.at(x, y) = static_cast<std::uint8_t>(nearestIndex(townPalette, {c.r + d, c.g + d, c.b + d}));
        }
    // Sky palette: the town's 128 colours at indices 0 to 127, then the rest of the sky's at 128
    // to 255.
    out.sky.palette = townPalette;
    out.sky.palette.insert(out.sky.palette.end(), restPalette.begin(), restPalette.end());
    for (int y = 0; y < kSkyH; ++y)
        for (int x = 0; x < kSkyW; ++x) {
            const bool inTown = x >= kTownX && x < kTownX + kTownW && y >= kTownY;
            Rgb c = sky.at(x, y);
            const double d = bayer(x, y) * kDither;
            c = {c.r + d, c.g + d, c.b + d};
            // Sky pixels inside the town's area search only entries 0 to 127, the colours the town
            // sheet uses; all other sky pixels search all 256.
            out.sky.at(x, y) = static_cast<std::uint8_t>(inTown ? nearestIndex(out.sky.palette, c, 0, 128)
                                                                : nearestIndex(out.sky.palette, c));
        }
    return out;
}

// --- Sea -----------------------------------------------------------------

namespace {

// One sine component of the sea's height field. k is an integer, so each wave repeats exactly
// across 1024 columns and the sea tiles sideways.
struct Wave {
    int k;         // cycles across the 1024 columns
    double m;      // cycles per unit of depth
    double phase;
    double amplitude;
};

// Rows run from far (top) to near (bottom); depth and scale hold one entry for each of the 491
// rows.
struct SeaField {
    std::vector<Wave> waves;
    std::vector<double> depth;  // depth coordinate of each row
    std::vector<double> scale;  // how near each row is, 0..1
};

SeaField seaField() {
    SeaField f;
    // The seed is fixed, and both makeSea and makeNightSea reach this function through seaImage,
    // so the day and night seas have the same waves.
    Rng rng(20261208);
    for (int i = 0; i < 56; ++i) {
        Wave w;
        // k is the exponential of a value drawn between 1.0 and 5.9, about 2.7 to 365 cycles, then
        // floored and kept at least 2. This spreads the wave lengths evenly on a log scale.
        const double lk = rng.range(1.0, 5.9);  // natural log of the cycle count
        w.k = std::max(2, static_cast<int>(dexp(lk)));
        // m ties the wave's phase to depth. Its size is 0.4 to 4.5 times k / 1024 and its sign is
        // random, so the wave crests lie at varied angles.
        w.m = w.k / 1024.0 * rng.range(0.4, 4.5) * (rng.uniform() < 0.5 ? -1 : 1);
        w.phase = rng.range(0, 2 * kPi);
        w.amplitude = rng.range(0.6, 1.0);
        f.waves.push_back(w);
    }
    double d = 0;
    for (int y = 0; y < 491; ++y) {
        // p rises linearly from 14 / 363 ≈ 0.039 at row 0 to 1 at row 349, and stays 1 for rows
        // 350 to 490. Depth advances by 1 / p per row, so the first row covers about 26 depth
        // units and near rows one each, crowding the waves toward the horizon.
        const double p = (std::min(y, 349) + 14.0) / 363.0;
        f.scale.push_back(p);
        f.depth.push_back(d);
        d += 1.0 / p;
    }
    return f;
}

// Which wave lengths show at a row: fine ripples far away, long waves near.
double waveWeight(const Wave& w, double p) {
    // At p = 1 the best match is 9 cycles; at row 0, where p ≈ 0.039, it is about 233.
    const double target = 9.0 / p;  // cycles across the width that look right at this distance
    const double ratio = w.k / target;
    // r is the ratio taken as at least 1, so a wave twice too long or twice too short is weighted
    // the same: r = 2 gives exp(−0.35) ≈ 0.70, and r = 3 gives exp(−1.4) ≈ 0.25.
    const double r = ratio > 1 ? ratio : 1 / ratio;
    return dexp(-(r - 1) * (r - 1) * 0.35);
}

std::vector<double> seaHeights(const SeaField& f) {
    // Heights are stored row by row, 1024 per row, at index y * 1024 + x.
    std::vector<double> h(1024 * 491, 0.0);
    for (int y = 0; y < 491; ++y) {
        for (const Wave& w : f.waves) {
            // Waves that would change faster than every few rows only make noise.
            const double rowsPerCycle = f.scale[y] / std::abs(w.m);
            const double weight = waveWeight(w, f.scale[y]) * w.amplitude * smoothstep(1.6, 4.0, rowsPerCycle);
            // Waves with negligible weight skip the 1024-column inner loop entirely.
            if (weight < 0.01) continue;
            const double rowPhase = w.phase + 2 * kPi * w.m * f.depth[y];
            for (int x = 0; x < 1024; ++x) {
                h[static_cast<std::size_t>(y) * 1024 + x] += weight * dsin(2 * kPi * w.k * x / 1024.0 + rowPhase);
            }
        }
    }
    return h;
}

Image seaImage(bool night) {
    const SeaField f = seaField();
    const std::vector<double> h = seaHeights(f);
    Image img(1024, 491);
    auto at = [&](int x, int y) {
        // at() clamps the row to 490 and wraps the column. The forward differences at the last row
        // and last column therefore read valid heights, and the wrap keeps the shading continuous
        // across the seam at column 1023.
        return h[static_cast<std::size_t>(std::min(y, 490)) * 1024 + ((x % 1024) + 1024) % 1024];
    };
    for (int y = 0; y < 491; ++y) {
        const double p = f.scale[y];
        // The colour uses the same cut at row 349 as the scale does, so rows below it share one
        // base colour.
        const double t = std::min(y, 349) / 349.0;
        Rgb far = night ? rgb255(24, 32, 54) : rgb255(168, 192, 208);
        Rgb near = night ? rgb255(2, 6, 16) : rgb255(22, 78, 112);
        Rgb base = mix(far, near, smoothstep(0.0, 1.0, t * 0.85 + 0.15 * t * t));
        Rgb lit = night ? rgb255(46, 66, 104) : rgb255(178, 208, 226);
        Rgb dark = night ? rgb255(0, 2, 8) : rgb255(12, 52, 84);
        Rgb foam = night ? rgb255(120, 140, 178) : rgb255(236, 244, 248);
        for (int x = 0; x < 1024; ++x) {
            // The slope mixes the change toward the next row (weight 0.9) with the change toward
            // the next column (0.25). Nearer rows get a stronger contrast factor, 0.3 + 0.8 p,
            // from about 0.33 far away to 1.1 near.
            const double slope = (at(x, y + 1) - at(x, y)) * 0.9 + (at(x + 1, y) - at(x, y)) * 0.25;
            double light = clamp01(0.5 - slope * (0.3 + 0.8 * p));
            // Light above 0.5 moves toward `lit` at 1.6 times its excess, and light below 0.5
            // moves toward `dark` at 1.4 times its shortfall. Light 1 gives 80 % of `lit`, and
            // light 0 gives 70 % of `dark`.
            Rgb c = light > 0.5 ? mix(base, lit, (light - 0.5) * 1.6) : mix(base, dark, (0.5 - light) * 1.4);
            // Foam appears where the height passes about 2.4 to 3.3 (2.9 to 3.6 at night), only on
            // nearer rows, fading in from p = 0.25 to 0.9. At night it is also capped at half
            // strength.
            const double crest = smoothstep(night ? 2.9 : 2.4, night ? 3.6 : 3.3, at(x, y)) * smoothstep(0.25, 0.9, p);
            c = mix(c, foam, crest * (night ? 0.5 : 0.85));
            img.at(x, y) = c;
        }
    }
    return img;
}

}  // namespace

// 256 colours with a dither of 3 / 255.
Indexed makeSea() { return quantize(seaImage(false), 256, 3.0 / 255.0); }

// 16 colours, the count the 4-bit night sea file holds, with twice the day sea's dither.
Indexed makeNightSea() { return quantize(seaImage(true), 16, 6.0 / 255.0); }

// --- Moon ------------------------------------------------------------------

Indexed makeMoon() {
    // The picture is 65 × 66; the disc has radius 29 centred at (32.5, 33), and 14 craters are
    // placed from a fixed seed.
    Image img(65, 66);
    Rng rng(1969);
    struct Crater {
        double x, y, r;
    };
    std::vector<Crater> craters;
    for (int i = 0; i < 14; ++i) craters.push_back({rng.range(10, 55), rng.range(10, 56), rng.range(1.5, 6.5)});
    const double cx = 32.5, cy = 33, radius = 29;
    for (int y = 0; y < 66; ++y)
        for (int x = 0; x < 65; ++x) {
            double cover = 0;
            Rgb sum;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // Each pixel takes 4 × 4 subsamples. Samples off the disc add nothing, so edge
                    // pixels sum fewer samples and fade toward black.
                    const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    const double dx = (px - cx) / radius, dy = (py - cy) / radius;
                    if (dx * dx + dy * dy > 1) continue;
                    cover += 1.0 / 16;
                    // nz is the sphere's normal toward the viewer. Light comes from the right,
                    // from above and from the front, weighted 0.45, 0.35 and 0.82, and maps to
                    // about 0.1 to 1. Maria noise then darkens it by up to 22 %.
                    const double nz = std::sqrt(1 - dx * dx - dy * dy);
                    double light = 0.55 + 0.45 * (0.45 * dx - 0.35 * dy + 0.82 * nz);
                    const double maria = periodicNoise(px * 0.09, py * 0.09, 1 << 20, 1 << 20, 5);
                    light *= 1 - 0.22 * smoothstep(0.45, 0.7, maria);
                    for (const Crater& c : craters) {
                        const double d = std::sqrt((px - c.x) * (px - c.x) + (py - c.y) * (py - c.y)) / c.r;
                        // Inside a crater the light drops to 0.86 at its centre and rises to 0.96
                        // at its rim; a ring out to 1.3 radii is 5 % brighter. Overlapping craters
                        // multiply their effects.
                        if (d < 1) light *= 0.86 + 0.1 * d * d;
                        else if (d < 1.3) light *= 1.05;
                    }
                    const Rgb tone = rgb255(236, 232, 214);
                    sum = {sum.r + tone.r * light / 16, sum.g + tone.g * light / 16, sum.b + tone.b * light / 16};
                }
            img.at(x, y) = cover > 0 ? sum : Rgb{};
        }
    // 127 colours without dither, plus the black inserted at index 0 below, make 128 entries.
    Indexed out = quantize(img, 127, 0);
    // Pure black is entry 0, and everything outside the disc is exactly that.
    out.palette.insert(out.palette.begin(), Color8{0, 0, 0});
    for (int y = 0; y < 66; ++y)
        for (int x = 0; x < 65; ++x) {
            const Rgb c = img.at(x, y);
            // Only pixels with no subsample on the disc are exactly black. All other pixels search
            // from index 1, so index 0 marks exactly the area outside the disc.
            out.at(x, y) = (c.r == 0 && c.g == 0 && c.b == 0) ? 0
                                                             : static_cast<std::uint8_t>(nearestIndex(out.palette, c, 1));
        }
    return out;
}

// --- Splash ----------------------------------------------------------------

Indexed makeSplash() {
    // The panel is 272 × 173 and starts as a vertical gradient from dark blue at the top.
    Image img(272, 173);
    for (int y = 0; y < 173; ++y)
        for (int x = 0; x < 272; ++x) {
            const double t = y / 172.0;
            Rgb c = mix(rgb255(16, 28, 62), rgb255(34, 76, 126), t);
            // A calm swell along the bottom of the panel.
            const double wave = 138 + 6 * dsin(x * 2 * kPi / 68.0) + 3 * dsin(x * 2 * kPi / 29.0 + 1);
            // Below the swell line the colour blends over 6 rows toward sea blue, to at most 80 %.
            if (y > wave) c = mix(c, rgb255(20, 96, 140), clamp01((y - wave) / 6.0) * 0.8);
            img.at(x, y) = c;
        }
    // Frame: an outer gold line, a dark gap and a thin inner line.
    const Rgb gold = rgb255(214, 180, 96), goldDark = rgb255(150, 116, 52);
    for (int y = 0; y < 173; ++y)
        for (int x = 0; x < 272; ++x) {
            // edge is the distance to the nearest border. Rings 0 and 2 take the dark gold, ring 1
            // the bright gold and ring 5 the inner line, leaving rings 3 and 4 as the gap.
            const int edge = std::min(std::min(x, 271 - x), std::min(y, 172 - y));
            if (edge <= 2) img.at(x, y) = edge == 1 ? gold : goldDark;
            if (edge == 5) img.at(x, y) = gold;
        }
    const double size = 58, thick = 6.5;
    const double width = textWidth("Lumaris", size);
    // The text is centred horizontally by its measured width. The shadow is drawn first, 2 pixels
    // right and down, so the main text covers it.
    const double left = (272 - width) / 2;
    drawText(img, "Lumaris", left + 2, 34 + 2, size, thick, rgb255(6, 12, 30));  // shadow
    drawText(img, "Lumaris", left, 34, size, thick, rgb255(248, 228, 168));
    const double vSize = 20;
    const double vWidth = textWidth("2.01", vSize);
    drawText(img, "2.01", (272 - vWidth) / 2, 112, vSize, 2.6, rgb255(226, 232, 240));
    // 128 colours with a dither of 2 / 255.
    return quantize(img, 128, 2.0 / 255.0);
}

// --- Balloon ---------------------------------------------------------------

Indexed makeBalloon() {
    // Draws the balloon into a colour image and a coverage map, then packs the picture and its
    // mask into one 66 × 172 Indexed picture.
    constexpr int W = 66, H = 86;
    Image color(W, H);
    std::vector<double> cover(W * H, 0.0);
    const Rgb gores[] = {rgb255(214, 44, 52), rgb255(246, 200, 48), rgb255(38, 98, 204), rgb255(246, 200, 48),
                         rgb255(214, 44, 52), rgb255(246, 246, 240), rgb255(38, 160, 92), rgb255(246, 246, 240)};
    // Envelope outline: down to row 30 it follows a circle of radius 28 centred on row 30. From
    // there a cosine taper runs from a half-width of 28 at row 30 to 9 at row 60, the mouth. Rows
    // above 2 and below 60 belong to no envelope.
    auto halfWidth = [](double y) {
        if (y < 2) return -1.0;
        if (y <= 30) return std::sqrt(std::max(0.0, 28.0 * 28.0 - (30 - y) * (30 - y)));
        if (y <= 60) return 9 + 19 * dcos((y - 30) / 30.0 * kPi / 2);
        return -1.0;
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            double c = 0;
            Rgb sum;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    Rgb sample;
                    bool inside = false;
                    const double hw = halfWidth(py);
                    if (hw > 0 && std::abs(px - 33) <= hw) {
                        inside = true;
                        // u runs from −1 to 1 across each row's width, so the 8 gores are equal
                        // slices of that width; the min keeps u = 1 in gore 7.
                        const double u = (px - 33) / hw;
                        const double v = (py - 31) / 30.0;
                        const int gore = std::min(7, static_cast<int>((u + 1) / 2 * 8));
                        const double nz = std::sqrt(std::max(0.0, 1 - u * u));
                        // The envelope is lit from the upper left and front, with brightness from
                        // 0.45 to 1.
                        const double light = 0.45 + 0.55 * clamp01(-0.5 * u - 0.4 * v + 0.75 * nz);
                        sample = shadeOf(gores[gore], light);
                    }
                    // Ropes from the mouth to the basket, and the basket.
                    for (int side : {-1, 1}) {
                        // Each rope runs from 9 columns off centre at row 60 to 6 at row 70, and
                        // is drawn where a subsample lies within half a pixel of it.
                        const double ropeX = 33 + side * (9 - (py - 60) * 3.0 / 10.0);
                        if (py >= 60 && py < 70 && std::abs(px - ropeX) < 0.5) {
                            inside = true;
                            sample = rgb255(120, 96, 66);
                        }
                    }
                    // Basket: columns 27 to 38 and rows 70 to 81, with a darker band every third
                    // row and its right 3 columns shaded.
                    if (px >= 27 && px < 39 && py >= 70 && py < 82) {
                        inside = true;
                        const bool band = static_cast<int>(py) % 3 == 0;
                        sample = band ? rgb255(120, 80, 44) : rgb255(168, 120, 70);
                        if (px >= 36) sample = shadeOf(sample, 0.8);
                    }
                    // Where parts overlap, the last one tested sets the sample: the basket wins
                    // over the ropes, and the ropes over the envelope.
                    if (inside) {
                        c += 1.0 / 16;
                        sum = {sum.r + sample.r, sum.g + sample.g, sum.b + sample.b};
                    }
                }
            cover[y * W + x] = c;
            if (c > 0) {
                const double n = c * 16;
                // The colour averages only the covered subsamples, so rim pixels keep full colour
                // and partial coverage goes into the mask instead.
                color.at(x, y) = {sum.r / n, sum.g / n, sum.b / n};
            }
        }
    // Palette: black, white and two greys for the mask, then the balloon's
    // own colours, none of which is black.
    Indexed out(W, 2 * H);
    // Rows 0 to 85 of `out` hold the picture and rows 86 to 171 the mask, which is how the contact
    // sheet and makeIcons read them.
    std::vector<Color8> samples;
    for (int i = 0; i < W * H; ++i)
        if (cover[i] > 0) samples.push_back(to8(color.pixels[i]));
    // Only covered pixels shape the 252 colours, leaving room for the 4 mask entries.
    Palette own = medianCut(samples, 252);
    out.palette = {{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
    for (Color8 c : own) {
        // Colours whose channels sum below 24 become (8, 8, 8); for example, (6, 7, 9) sums to 22.
        if (c.r + c.g + c.b < 24) c = {8, 8, 8};
        out.palette.push_back(c);
    }
    // resize pads the palette to 256 entries when median cut returns fewer.
    out.palette.resize(256);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double c = cover[y * W + x];
            // Uncovered pixels get picture 0 (black) and mask 1 (white), so scene AND white OR
            // black leaves the scene unchanged.
            std::uint8_t image = 0, mask = 1;
            if (c > 0) {
                // Picture pixels search from index 4, so they never land on a mask entry.
                image = static_cast<std::uint8_t>(nearestIndex(out.palette, color.at(x, y), 4));
                // Full coverage: the mask clears the scene. Along the rim the
                // mask keeps part of the scene, so no dark fringe appears.
                mask = c >= 0.999 ? 0 : (c >= 0.5 ? 2 : 3);
            }
            // Mask 2 (128) keeps only the top bit of each scene channel, and mask 3 (192) the top
            // two. A scene red of 200 becomes 128 or 192 before the picture is ORed in, so pixels
            // at least half covered keep less of the scene.
            out.at(x, y) = image;
            out.at(x, y + H) = mask;
        }
    return out;
}

// --- Preview ----------------------------------------------------------------

Indexed makePreview() {
    // The preview is a 160 × 120 sunset: sky above row 70 and water from row 70 down.
    constexpr int W = 160, H = 120, horizon = 70;
    Image img(W, H);
    // The sun's centre at row 67 sits just above the horizon. Rows from 70 take the water branch,
    // so the sun's lower part is hidden.
    const double sunX = 80, sunY = 67, sunR = 12;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Rgb c;
            if (y < horizon) {
                const double t = y / static_cast<double>(horizon - 1);
                c = t < 0.6 ? mix(rgb255(54, 42, 96), rgb255(196, 92, 84), t / 0.6)
                            : mix(rgb255(196, 92, 84), rgb255(252, 182, 96), (t - 0.6) / 0.4);
                const double dx = x - sunX, dy = y - sunY;
                const double d = std::sqrt(dx * dx + dy * dy);
                // The glow is strongest at the sun's rim (55 %) and gone 40 pixels beyond it;
                // inside the disc its own gradient replaces the colour.
                c = mix(c, rgb255(255, 214, 130), clamp01(1 - (d - sunR) / 40) * 0.55);
                if (d < sunR) c = mix(rgb255(255, 244, 190), rgb255(255, 214, 120), d / sunR);
                // Clouds: dark bands, lit from below by the low sun.
                double n = 0, a = 0.5;
                for (int o = 0; o < 4; ++o) {
                    const int cells = 4 << o;
                    // Four octaves with 4, 8, 16 and 32 cells across the 160 columns, stretched
                    // 3.2 times vertically. Clouds are limited to rows 6 to 58, and their colour
                    // runs from dark purple to orange as the noise gets denser.
                    n += a * periodicNoise(x * cells / 160.0, y * cells / 160.0 * 3.2 + o * 9, cells, 1 << 20, 61 + o);
                    a *= 0.5;
                }
                const double band = smoothstep(6, 18, y) * (1 - smoothstep(44, 58, y));
                const double cloud = smoothstep(0.5, 0.7, n) * band;
                const Rgb cloudColor = mix(rgb255(70, 46, 84), rgb255(236, 128, 86), smoothstep(0.5, 0.9, n));
                c = mix(c, cloudColor, cloud);
            } else {
                // t is 0 at the horizon row and 49 / 50 at the bottom row.
                const double t = (y - horizon) / static_cast<double>(H - horizon);
                c = mix(rgb255(96, 56, 80), rgb255(22, 16, 40), smoothstep(0, 1, t));
                // The sun's path on the water: broken streaks widening towards us.
                const double width = 8 + t * 34;
                const double ripple = 0.5 + 0.5 * dsin(x * 0.9 + y * 2.3) * dsin(x * 0.37 - y * 1.1 + 2);
                const double path = clamp01(1 - std::abs(x - sunX) / width) * ripple;
                c = mix(c, rgb255(255, 196, 112), path * (1 - t * 0.5));
                if (y == horizon) c = mix(c, rgb255(255, 200, 120), 0.35);
            }
            img.at(x, y) = c;
        }
    // 256 colours with a dither of 2 / 255.
    return quantize(img, 256, 2.0 / 255.0);
}

// --- Sea sound ---------------------------------------------------------------

std::vector<std::int16_t> makeSeaSound() {
    // Makes 48 697 samples of seeded white noise between −1 and 1, filters them into a rumble and
    // a wash, and shapes them with a swell that repeats once per loop.
    constexpr int N = 48697;
    Rng rng(1624);
    std::vector<double> white(N);
    for (double& w : white) w = rng.uniform() * 2 - 1;
    // One-pole low-pass run round the loop twice, so that the filtered sound
    // is itself periodic and the end runs into the start without a click.
    auto lowpass = [&](const std::vector<double>& in, double alpha) {
        std::vector<double> out(N);
        // `state` carries over from each pass into the next, as if the loop were played again. The
        // returned output's first sample therefore follows on from its last.
        double state = 0;
        for (int pass = 0; pass < 3; ++pass)
            for (int i = 0; i < N; ++i) {
                state += alpha * (in[i] - state);
                out[i] = state;
            }
        return out;
    };
    // The rumble runs two low-passes in a row (alpha 0.02, then 0.04) and keeps only the deepest
    // part. The wash is the difference of a wider (0.18) and a narrower (0.04) low-pass, which
    // keeps the middle band.
    const std::vector<double> rumble = lowpass(lowpass(white, 0.02), 0.04);
    const std::vector<double> wash1 = lowpass(white, 0.18);
    const std::vector<double> wash2 = lowpass(white, 0.04);
    std::vector<double> s(N);
    double peak = 0;
    for (int i = 0; i < N; ++i) {
        const double phase = static_cast<double>(i) / N;
        // One breaking wave per loop, and a smaller one after it.
        const double swell = 0.5 - 0.5 * dcos(2 * kPi * phase);
        const double second = 0.5 - 0.5 * dcos(2 * kPi * (2 * phase + 0.3));
        const double surf = 0.25 + 0.75 * swell * swell + 0.2 * second;
        const double wash = wash1[i] - wash2[i];
        s[i] = rumble[i] * 5.0 * (0.6 + 0.4 * swell) + wash * 1.6 * surf;
        peak = std::max(peak, std::abs(s[i]));
    }
    std::vector<std::int16_t> samples(N);
    for (int i = 0; i < N; ++i) {
        // The samples are scaled so the loudest one is 0.42 of full scale, about ±13 762, and
        // rounded half away from zero.
        const double v = s[i] / peak * 0.42 * 32767.0;
        samples[i] = static_cast<std::int16_t>(v >= 0 ? v + 0.5 : v - 0.5);
    }
    return samples;
}

}  // namespace assetgen

namespace assetgen {

std::vector<Rgba> makeIcons() {
    // Renders the sunset with the balloon into rounded-square icons at 16, 24, 32, 48 and 256
    // pixels.
    const Image sunset = toImage(makePreview());
    const Indexed balloon = makeBalloon();
    constexpr int kCrop = 120, kCropLeft = 20;  // the middle square of the 160 x 120 preview
    constexpr int kSub = 8;                     // subsamples per pixel and axis
    std::vector<Rgba> icons;
    for (const int n : {16, 24, 32, 48, 256}) {
        Rgba icon(n);
        // The corner radius is 18 % of the size. The balloon box is 62 % of the height tall, keeps
        // the balloon's 66 : 86 aspect and sits near the top, right of centre. For n = 32: bh ≈
        // 19.8, bw ≈ 15.2, bx ≈ 12.9 and by ≈ 2.2.
        const double radius = 0.18 * n;
        const double bh = 0.62 * n, bw = bh * 66.0 / 86.0, bx = 0.52 * n - bw / 2 + 0.12 * n, by = 0.07 * n;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                Rgb sum;
                double covered = 0;
                for (int j = 0; j < kSub; ++j)
                    for (int i = 0; i < kSub; ++i) {
                        const double u = x + (i + 0.5) / kSub, v = y + (j + 0.5) / kSub;
                        // Inside the rounded square?
                        const double cx = std::max({radius - u, u - (n - radius), 0.0});
                        const double cy = std::max({radius - v, v - (n - radius), 0.0});
                        if (cx * cx + cy * cy > radius * radius) continue;
                        // The square crop is scaled to the icon: column 20 + floor(u × 120 / n)
                        // and row floor(v × 120 / n). For n = 16, each icon pixel spans 7.5
                        // preview pixels.
                        Rgb c = sunset.at(kCropLeft + static_cast<int>(u * kCrop / n), static_cast<int>(v * kCrop / n));
                        // The balloon as the scene draws it: the sky AND its
                        // mask, OR its picture.
                        if (u >= bx && u < bx + bw && v >= by && v < by + bh) {
                            // The subsample's position in the box maps to a balloon pixel, clamped
                            // to 65 and 85.
                            const int bi = std::min(65, static_cast<int>((u - bx) / bw * 66));
                            const int bj = std::min(85, static_cast<int>((v - by) / bh * 86));
                            const Color8 m = balloon.color(bi, bj + 86), im = balloon.color(bi, bj);
                            const Color8 bg = to8(c);
                            c = rgb255((bg.r & m.r) | im.r, (bg.g & m.g) | im.g, (bg.b & m.b) | im.b);
                        }
                        sum.r += c.r, sum.g += c.g, sum.b += c.b;
                        covered += 1;
                    }
                const std::size_t at = static_cast<std::size_t>(y) * n + x;
                // Alpha is the share of the 64 subsamples inside the rounded square. The colour
                // averages only those samples, so edge pixels keep full colour and fade out
                // through alpha.
                icon.alpha[at] = covered / (kSub * kSub);
                if (covered > 0) icon.rgb.at(x, y) = Rgb{sum.r / covered, sum.g / covered, sum.b / covered};
            }
        icons.push_back(std::move(icon));
    }
    return icons;
}

}  // namespace assetgen
