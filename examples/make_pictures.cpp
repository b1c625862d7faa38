// make_pictures: draws the sample collection's tile pictures (skies, hills, stars, grids and
// abstract shapes) as PNG files at four times the tile's 76 x 36 pixels, for brivane-tool tile.
//
//   c++ -std=c++20 -O2 -o make_pictures examples/make_pictures.cpp
//   ./make_pictures DIRECTORY
//   build/bin/brivane-tool tile DIRECTORY/comet.png     (and so on, for each picture)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// Paints each picture in memory from simple shapes and writes it out as an RGB PNG. The main loop
// takes a table entry, hands its function a fresh canvas, then rounds the floating-point colours
// to bytes. Shapes pass a point test to the canvas, which blends the accepted pixels over what is
// there, so the order of calls in a drawing function is its back-to-front order. Random details
// come from a generator seeded inside each function, so adding or reordering draws changes that
// picture but no other.
constexpr int WIDTH = 304;
constexpr int HEIGHT = 144;
constexpr float PI = 3.14159265f;

// Channels run from 0 to 255 and stay fractional while shapes are blended; rounding waits until
// the file is written.
struct rgb {
    float r, g, b;
};

// Takes 0xRRGGBB: 0xFF8020 gives 255, 128, 32.
rgb hex(uint32_t c)
{
    return {static_cast<float>(c >> 16 & 255), static_cast<float>(c >> 8 & 255),
            static_cast<float>(c & 255)};
}

// Gives a at t = 0 and b at t = 1. It does not clamp, so callers keep t in that range.
rgb mix(rgb a, rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

float clamp01(float t) { return t < 0 ? 0 : t > 1 ? 1 : t; }

// A small fixed random sequence, so every run draws the same pictures.
struct random_sequence {
    uint32_t state;
    // A linear congruential step modulo 2^32. The low bits of such a generator repeat after short
    // periods, so the lowest eight are dropped and 24 remain.
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // At least 0 and below 1: the largest value is 65535/65536.
    float unit() { return static_cast<float>(next() % 65536) / 65536.0f; }
    // A whole number from 0 to n - 1, as a float; n must not be zero.
    float below(uint32_t n) { return static_cast<float>(next() % n); }
};

struct canvas {
    // Row by row from the top left, black at the start.
    std::vector<rgb> px = std::vector<rgb>(static_cast<size_t>(WIDTH) * HEIGHT, rgb{0, 0, 0});

    // Pixels outside the canvas are skipped, so shapes may cross its edges without clipping of
    // their own.
    void blend(int x, int y, rgb c, float alpha = 1)
    {
        if (x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT)
            return;
        rgb &p = px[static_cast<size_t>(y) * WIDTH + x];
        p = mix(p, c, clamp01(alpha));
    }

    // Paints every pixel whose centre the test accepts.
    void fill(const std::function<bool(float, float)> &inside, rgb c, float alpha = 1)
    {
        // The whole canvas is tested for each shape. A pixel is blended at most once per call, so
        // a translucent shape has even strength.
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++)
                if (inside(x + 0.5f, y + 0.5f))
                    blend(x, y, c, alpha);
    }

    // Replaces pixels instead of blending, so it wipes whatever was drawn before and belongs first
    // in a picture.
    void shade(const std::function<rgb(float, float)> &colour_at)
    {
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++)
                px[static_cast<size_t>(y) * WIDTH + x] = colour_at(x + 0.5f, y + 0.5f);
    }

    // The gradient ends at the horizon, and the rows below it keep the bottom colour.
    void sky(rgb top, rgb bottom, float horizon = HEIGHT)
    {
        shade([&](float, float y) { return mix(top, bottom, clamp01(y / horizon)); });
    }

    void disc(float cx, float cy, float r, rgb c, float alpha = 1)
    {
        fill([&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r; }, c,
             alpha);
    }

    // The right and bottom edges are excluded: x from 0 to 5 paints columns 0 to 4, and rectangles
    // that share an edge do not overlap.
    void rect(float x0, float y0, float x1, float y1, rgb c)
    {
        fill([&](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, c);
    }

    // A convex or concave polygon by the even-odd rule.
    void polygon(const std::vector<std::pair<float, float>> &p, rgb c)
    {
        fill(
            [&](float x, float y) {
                bool in = false;
                // j trails i by one and starts at the last vertex, so the closing edge is tested
                // too.
                for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
                    auto [xi, yi] = p[i];
                    auto [xj, yj] = p[j];
                    // Flips for each edge that crosses the point's row to its right; an odd number
                    // of flips means inside. The first test also rules out horizontal edges, which
                    // would divide by zero.
                    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                        in = !in;
                }
                return in;
            },
            c);
    }

    void line(float x0, float y0, float x1, float y1, float width, rgb c)
    {
        fill(
            [&](float x, float y) {
                float dx = x1 - x0, dy = y1 - y0;
                // The position of the nearest point along the segment. Clamping it to the ends
                // gives the line round caps. The two ends must differ, since their squared
                // distance is the divisor.
                float t = clamp01(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy));
                float ex = x0 + t * dx - x, ey = y0 + t * dy - y;
                return ex * ex + ey * ey < width * width / 4;
            },
            c);
    }

    // Ground below a wavy line y = base + the sum of the waves (amplitude, period, phase).
    void hills(float base, std::vector<rgb> band, const std::vector<float> &waves)
    {
        auto top = [&](float x) {
            float y = base;
            // Takes whole groups of three. With base 118 and amplitudes 4 and 2, the edge stays
            // between 112 and 124; a larger y is lower on the picture.
            for (size_t i = 0; i + 2 < waves.size(); i += 3)
                y += waves[i] * std::sin(2 * PI * x / waves[i + 1] + waves[i + 2]);
            return y;
        };
        shade_below(top, band);
    }

    void shade_below(const std::function<float(float)> &top, const std::vector<rgb> &band)
    {
        for (int y = 0; y < HEIGHT; y++) {
            for (int x = 0; x < WIDTH; x++) {
                float t = top(x + 0.5f);
                if (y + 0.5f < t)
                    continue;
                // Runs from the ground's edge towards the bottom of the canvas. With the edge at
                // 92, row 92 gets 0.5/53, about 0.01, and row 143 gets 51.5/53, about 0.97.
                float depth = clamp01((y + 0.5f - t) / (HEIGHT - t + 1));
                // One colour paints flat ground; with two, the first is at the edge and the second
                // at the bottom. The band must not be empty.
                blend(x, y, band.size() == 1 ? band[0] : mix(band[0], band[1], depth));
            }
        }
    }

    // Stars lie in rows 0 to below - 1, so below must be at least 1.
    void stars(uint32_t seed, int count, rgb c, float below = HEIGHT)
    {
        random_sequence r{seed};
        for (int i = 0; i < count; i++) {
            int x = static_cast<int>(r.next() % WIDTH);
            int y = static_cast<int>(r.next() % static_cast<uint32_t>(below));
            float bright = 0.4f + 0.6f * r.unit();
            blend(x, y, c, bright);
            // About one star in five gets four dimmer neighbours and looks like a small cross.
            if (r.next() % 5 == 0) {
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    blend(x + dx, y + dy, c, bright * 0.8f);
            }
        }
    }
};

void starfield(canvas &c)
{
    c.sky(hex(0x000010), hex(0x101848));
    c.stars(7, 260, hex(0xFFFFFF));
    // A concave shape: the vertex at (208, 72) cuts a notch into its left side, where the orange
    // triangle then goes.
    c.polygon({{196, 84}, {268, 72}, {196, 60}, {208, 72}}, hex(0xC0C8D8));
    c.polygon({{196, 67}, {182, 72}, {196, 77}}, hex(0xFF8020));
}

void harbour(canvas &c)
{
    c.sky(hex(0x000828), hex(0x183060), 90);
    c.stars(11, 60, hex(0xC0D0FF), 60);
    c.rect(0, 96, WIDTH, HEIGHT, hex(0x081830));
    for (int i = 0; i < 22; i++)
        c.line(0, 100 + i * 2.0f, WIDTH, 100 + i * 2.0f, 0.6f, hex(0x204060));
    // Left edge, right edge and roof height of each house; all of them stand on the water line at
    // 96.
    const float houses[][3] = {{0, 40, 70},    {40, 78, 58},   {78, 128, 66}, {128, 150, 52},
                               {190, 236, 62}, {236, 270, 48}, {270, 304, 60}};
    for (const auto &h : houses)
        c.rect(h[0], h[2], h[1], 96, hex(0x101018));
    random_sequence r{3};
    for (int i = 0; i < 26; i++) {
        const auto &h = houses[r.next() % 7];
        // Taking 10 from the width keeps the 5-pixel window between the walls: its right edge is
        // at most 2 pixels short of the house's.
        float x = h[0] + 4 + r.below(static_cast<uint32_t>(h[1] - h[0] - 10));
        float y = h[2] + 6 + r.below(static_cast<uint32_t>(90 - h[2]));
        c.rect(x, y, x + 5, y + 6, hex(0xFFD040));
        // The reflection mirrors y about the water line at 96: a window starting at 80 shows as a
        // strip from 112 to 114.
        c.rect(x, 192 - y, x + 5, 194 - y, hex(0x806818));
    }
    c.rect(150, 40, 156, 96, hex(0x303038));
    c.disc(153, 36, 7, hex(0xFFF0A0));
}

void lantern_bay(canvas &c)
{
    c.sky(hex(0x402060), hex(0xFF9040), 92);
    c.disc(152, 92, 34, hex(0xFFE070));
    // The water starts at the disc's centre line and covers its lower half, so it must come after
    // the disc.
    c.shade_below([](float) { return 92.0f; }, {hex(0x203058), hex(0x101830)});
    // Each strip is 3 pixels shorter at both ends than the one above, from 60 pixels wide down to
    // 6.
    for (int i = 0; i < 10; i++)
        c.rect(152 - 30 + i * 3.0f, 96 + i * 4.0f, 152 + 30 - i * 3.0f, 98 + i * 4.0f,
               hex(0xE0A050));
    c.polygon({{40, 100}, {104, 100}, {96, 110}, {50, 110}}, hex(0x100810));
    c.rect(64, 88, 84, 100, hex(0x100810));
    c.disc(58, 96, 3, hex(0xFFE080));
    c.disc(74, 84, 3, hex(0xFFE080));
}

void hexagons(canvas &c)
{
    c.sky(hex(0x103018), hex(0x103018));
    const float size = 16;
    const rgb shades[] = {hex(0x40A040), hex(0x60C050), hex(0x308838), hex(0xA0D060),
                          hex(0xE0D040)};
    random_sequence r{5};
    // Rows and columns begin at -1 so that partial hexagons fill the top and left edges.
    for (int row = -1; row < 8; row++) {
        for (int col = -1; col < 14; col++) {
            // Columns are 1.5 sizes apart and rows the square root of 3 sizes. Odd columns move
            // down by half a row; column -1 counts as odd because -1 % 2 is -1, not zero.
            float cx = col * size * 1.5f, cy = row * size * 1.732f + (col % 2 ? size * 0.866f : 0);
            std::vector<std::pair<float, float>> p;
            // The radius is 2 less than the grid's size, which leaves the background visible as a
            // gap between neighbours.
            for (int k = 0; k < 6; k++)
                p.push_back({cx + (size - 2) * std::cos(k * PI / 3),
                             cy + (size - 2) * std::sin(k * PI / 3)});
            c.polygon(p, shades[r.next() % 5]);
        }
    }
}

void rain(canvas &c)
{
    c.sky(hex(0x506070), hex(0x283038));
    c.rect(200, 30, 208, HEIGHT, hex(0x181818));
    c.rect(190, 24, 218, 62, hex(0x202020));
    c.disc(204, 34, 6, hex(0xFF2010));
    // A wider, faint disc over the lamp gives it a glow.
    c.disc(204, 34, 12, hex(0xFF4020), 0.25f);
    c.disc(204, 52, 6, hex(0x302020));
    random_sequence r{9};
    for (int i = 0; i < 90; i++) {
        // Drops run 8 pixels to the left as they fall, so some must start beyond the right edge to
        // cover it evenly.
        float x = r.below(WIDTH + 40), y = r.below(HEIGHT);
        c.line(x, y, x - 8, y + 18, 1.2f, hex(0xA0B8D0));
    }
}

void tower(canvas &c)
{
    c.sky(hex(0x70A8E0), hex(0xF0D8A0));
    c.hills(118, {hex(0x507838), hex(0x304820)}, {4, 180, 0, 2, 60, 1});
    // The foot at 130 lies below the highest and lowest points of the ground's edge, so no sky
    // shows under the walls.
    c.polygon({{128, 130}, {134, 30}, {170, 30}, {176, 130}}, hex(0x605850));
    c.polygon({{124, 32}, {152, 4}, {180, 32}}, hex(0x803028));
    for (int i = 0; i < 7; i++) {
        float y = 42 + i * 12.0f;
        c.disc(152, y, 4, hex(0xE0B030));
    }
}

void neon_grid(canvas &c)
{
    c.sky(hex(0x100020), hex(0x802070), 80);
    c.fill(
        [](float x, float y) {
            float dx = x - 152, dy = y - 70;
            // Bars repeat every 8 rows and thin out downwards: the painted part is 8 rows at y =
            // 26, 4 at y = 62 and 2 near y = 80.
            return dx * dx + dy * dy < 44 * 44 && y < 80 && std::fmod(y, 8.0f) < 8 - (y - 26) / 9;
        },
        hex(0xFFB030));
    c.rect(0, 80, WIDTH, HEIGHT, hex(0x100018));
    // The lines are 6 pixels apart at the horizon and 40 at the bottom, which gives the
    // perspective.
    for (int i = -12; i <= 12; i++)
        c.line(152 + i * 6.0f, 80, 152 + i * 40.0f, HEIGHT, 1.2f, hex(0xFF30C0));
    // Dividing by a growing distance crowds the cross lines towards the horizon: 144, then about
    // 127, then about 115.
    for (float z = 1; z < 12; z *= 1.35f)
        c.line(0, 80 + 64 / z, WIDTH, 80 + 64 / z, 1.2f, hex(0xFF30C0));
}

void aurora(canvas &c)
{
    c.sky(hex(0x000818), hex(0x082038));
    c.stars(21, 120, hex(0xFFFFFF), 100);
    for (int band = 0; band < 3; band++) {
        for (int y = 0; y < HEIGHT; y++) {
            for (int x = 0; x < WIDTH; x++) {
                float centre = 38 + band * 14 + 10 * std::sin(x / 30.0f + band * 1.7f);
                float d = (y - centre) / (8 + band * 2.0f);
                // A bell curve across the band: 0.7 at its centre line and about 0.26 where d is
                // 1.
                float alpha = std::exp(-d * d) * 0.7f;
                c.blend(x, y, band == 1 ? hex(0x40FFA0) : hex(0x30E060 + band * 0x2000), alpha);
            }
        }
    }
    // The ground comes last and hides the lower part of the bands and the stars behind it.
    c.hills(112, {hex(0xE8F0FF), hex(0xA0B8D8)}, {5, 150, 0.5f, 2, 47, 2});
}

void dunes(canvas &c)
{
    c.sky(hex(0xF0A040), hex(0xFFE8A0), 90);
    c.disc(220, 46, 22, hex(0xFFFFE0));
    // The far dune is drawn first so that the nearer one, with its lower edge, overlaps it.
    c.hills(86, {hex(0xE0A050), hex(0xC07830)}, {10, 200, 0, 4, 70, 1});
    c.hills(110, {hex(0xD08840), hex(0xA06028)}, {8, 160, 2, 3, 50, 0.3f});
}

void planet(canvas &c)
{
    c.sky(hex(0x000000), hex(0x080010));
    c.stars(31, 180, hex(0xFFFFFF));
    // An elliptical ring split at y = 72: the rear half is painted before the globe and the front
    // half after it, so the ring seems to pass around. Its inner edge is at about 0.74 of the
    // outer, the square root of 0.55.
    auto ring = [](float x, float y, bool front) {
        float dx = (x - 152) / 96, dy = (y - 72) / 22;
        float d = dx * dx + dy * dy;
        return d > 0.55f && d < 1 && (front ? y > 72 : y <= 72);
    };
    c.fill([&](float x, float y) { return ring(x, y, false); }, hex(0xC0A070));
    c.fill([](float x, float y) { return (x - 152) * (x - 152) + (y - 72) * (y - 72) < 44 * 44; },
           hex(0xD06038));
    c.fill(
        [](float x, float y) {
            float dx = x - 152, dy = y - 72;
            // Stripes 5 rows thick repeat every 14, bent by the sine. The disc test comes first
            // and keeps y above 28, so fmod gets no negative argument.
            return dx * dx + dy * dy < 44 * 44 && std::fmod(y + 4 * std::sin(x / 10), 14.0f) < 5;
        },
        hex(0xE89050));
    c.fill([&](float x, float y) { return ring(x, y, true); }, hex(0xD8B880));
}

void fenmoor(canvas &c)
{
    c.sky(hex(0x5090E0), hex(0xD0E8FF), 100);
    c.disc(60, 30, 14, hex(0xFFFFFF), 0.8f);
    c.disc(76, 26, 16, hex(0xFFFFFF), 0.8f);
    c.disc(92, 32, 12, hex(0xFFFFFF), 0.8f);
    // Each ridge is one flat colour, darker and lower than the one behind it, so the order runs
    // from far to near.
    c.hills(80, {hex(0x6A9A50)}, {8, 240, 0, 4, 90, 2});
    c.hills(100, {hex(0x4A8038)}, {10, 200, 3, 3, 60, 1});
    c.hills(122, {hex(0x2E6024)}, {6, 150, 1, 2, 40, 0});
    c.line(196, 40, 210, 48, 2.5f, hex(0x302018));
    c.line(210, 48, 224, 38, 2.5f, hex(0x302018));
}

void spiral(canvas &c)
{
    c.shade([](float x, float y) {
        // Halving dx stretches the spiral to twice its height in width.
        float dx = (x - 152) / 2, dy = y - 72;
        float angle = std::atan2(dy, dx), r = std::sqrt(dx * dx + dy * dy);
        // One turn of angle adds as much as 22 units of radius, which winds the bands outwards.
        // Adding 4 keeps the sum positive for fmod, and the jump of a full turn at the left side
        // disappears in the remainder.
        float t = std::fmod(angle / (2 * PI) + r / 22 + 4, 1.0f);
        const rgb band[] = {hex(0x2040C0), hex(0x40C0E0), hex(0xF0F0F0), hex(0xF08030)};
        // Each quarter of t is one colour: 0.6 gives index 2.
        return band[static_cast<int>(t * 4) % 4];
    });
}

void comet(canvas &c)
{
    c.sky(hex(0x180828), hex(0x402060));
    c.stars(41, 120, hex(0xFFE0FF));
    for (int i = 0; i < 40; i++) {
        float t = i / 40.0f;
        // The discs shrink and fade from the head at (210, 40) down to the left. They overlap, so
        // the tail is strongest near the head although each disc is faint.
        c.disc(210 - t * 150, 40 + t * 60, 10 - t * 8, mix(hex(0xFFFFFF), hex(0x8040C0), t),
               0.35f * (1 - t));
    }
    c.disc(210, 40, 7, hex(0xFFFFF0));
}

void forest(canvas &c)
{
    c.sky(hex(0xB0D8F0), hex(0xE8F4E0), 80);
    c.hills(110, {hex(0x406830), hex(0x203818)}, {3, 120, 0});
    random_sequence r{51};
    for (int row = 0; row < 3; row++) {
        for (int i = 0; i < 12; i++) {
            // Each row is shifted 9 pixels and each tree up to 11 more, which breaks up the
            // regular spacing of 28.
            float x = i * 28.0f + r.below(12) + row * 9;
            float base = 84 + row * 22.0f, h = 36 + r.below(16);
            // Rows run from back to front: each is lower and darker, and covers the trunks behind
            // it where they meet.
            rgb colour = mix(hex(0x487850), hex(0x143018), row / 2.0f);
            c.polygon({{x - 12, base}, {x, base - h}, {x + 12, base}}, colour);
            c.rect(x - 2, base, x + 2, base + 6, hex(0x402818));
        }
    }
}

void maze(canvas &c)
{
    c.sky(hex(0x204030), hex(0x183428));
    // 19 by 9 cells of 16 pixels fill the 304 by 144 canvas exactly.
    constexpr int COLUMNS = 19, ROWS = 9;
    const float cell = 16, left = 0, top = 0;
    // The braces make a stack with one element, cell 0, and not an empty one.
    std::vector<int> seen(COLUMNS * ROWS, 0), stack{0};
    random_sequence r{61};
    seen[0] = 1;
    while (!stack.empty()) {
        int at = stack.back(), x = at % COLUMNS, y = at / COLUMNS;
        std::vector<int> next;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            int nx = x + dx, ny = y + dy;
            // The bounds tests come before the lookup in seen, so the index is always valid.
            if (nx >= 0 && ny >= 0 && nx < COLUMNS && ny < ROWS && !seen[ny * COLUMNS + nx])
                next.push_back(ny * COLUMNS + nx);
        }
        // At a dead end the walk steps back to the previous cell; the loop ends once it has backed
        // out of the first one.
        if (next.empty()) {
            stack.pop_back();
            continue;
        }
        int to = next[r.next() % next.size()];
        // Marking a cell as it is entered means it is entered once, so the corridors form a tree:
        // one route between any two cells and no loops.
        seen[to] = 1;
        stack.push_back(to);
        float x0 = left + (x + 0.5f) * cell, y0 = top + (y + 0.5f) * cell;
        float x1 = left + (to % COLUMNS + 0.5f) * cell, y1 = top + (to / COLUMNS + 0.5f) * cell;
        // A corridor 7 wide in a cell of 16 leaves 9 pixels of wall between parallel corridors.
        c.line(x0, y0, x1, y1, 7, hex(0xE8E8D8));
    }
}

void skyline(canvas &c)
{
    c.sky(hex(0xFF6040), hex(0xFFD080), 110);
    c.disc(80, 92, 26, hex(0xFFF0B0));
    random_sequence r{71};
    // The step is the random width, added at the end of the body. It is at least 14, so the loop
    // ends.
    for (float x = 0; x < WIDTH;) {
        float w = 14 + r.below(20), h = 30 + r.below(70);
        c.rect(x, HEIGHT - h, x + w - 2, HEIGHT, hex(0x301828));
        if (r.next() % 3 == 0)
            c.rect(x + w / 2 - 2, HEIGHT - h - 12, x + w / 2, HEIGHT - h, hex(0x301828));
        x += w;
    }
}

void circuit(canvas &c)
{
    c.sky(hex(0x0C2818), hex(0x0C2818));
    random_sequence r{81};
    for (int i = 0; i < 22; i++) {
        // Starting points lie on an 8-pixel grid, x from 8 to 288 and y from 8 to 128.
        float x = 8 + r.below(36) * 8, y = 8 + r.below(16) * 8;
        float length = 16 + r.below(8) * 8;
        bool across = r.next() % 2;
        float x1 = across ? x + length : x, y1 = across ? y : y + length;
        c.line(x, y, x1, y1, 3, hex(0xE0A020));
        // A horizontal trace ends in a diagonal downwards, a vertical one in a short run to the
        // right.
        c.line(x1, y1, x1 + 12, y1 + (across ? 12 : 0), 3, hex(0xE0A020));
        c.disc(x, y, 4, hex(0xF0C040));
    }
    // Drawn after the traces, so those that cross the middle seem to run under it.
    c.rect(120, 48, 184, 96, hex(0x202020));
    for (int i = 0; i < 7; i++) {
        c.rect(124 + i * 9.0f, 42, 128 + i * 9.0f, 48, hex(0xC0C0C0));
        c.rect(124 + i * 9.0f, 96, 128 + i * 9.0f, 102, hex(0xC0C0C0));
    }
}

void foundry(canvas &c)
{
    c.sky(hex(0x100808), hex(0x301010));
    c.fill(
        [](float x, float y) {
            // The centre is below the canvas, so only the upper part of a wide ellipse shows, as a
            // glow from beneath.
            float dx = (x - 152) / 2, dy = y - 150;
            return dx * dx + dy * dy < 70 * 70;
        },
        hex(0xFF6010), 0.35f);
    c.polygon({{110, 100}, {194, 100}, {180, 144}, {124, 144}}, hex(0x383030));
    c.rect(116, 92, 188, 100, hex(0xFFA020));
    random_sequence r{91};
    for (int i = 0; i < 60; i++) {
        // Angles from 27 to 153 degrees fan the sparks upwards; the sine is subtracted below
        // because y grows downwards.
        float a = PI * (0.15f + 0.7f * r.unit()), d = 20 + 70 * r.unit();
        float x = 152 + d * std::cos(a) * 1.8f, y = 92 - d * std::sin(a);
        c.disc(x, y, 1.5f, hex(0xFFE080));
    }
}

void noise(canvas &c)
{
    c.shade([](float x, float y) {
        // Four sines add up to a value between -4 and 4, and the three channels read it 2 radians
        // apart, which keeps them within 0 to 254.
        float v = std::sin(x / 9) + std::sin(y / 7) + std::sin((x + y) / 13) +
                  std::sin(std::sqrt((x - 150) * (x - 150) + (y - 70) * (y - 70)) / 6);
        return rgb{127 + 127 * std::sin(v * 2), 127 + 127 * std::sin(v * 2 + 2),
                   127 + 127 * std::sin(v * 2 + 4)};
    });
}

void dice(canvas &c)
{
    c.sky(hex(0x0A5028), hex(0x064020));
    auto die = [&](float x, float y, int face) {
        c.fill(
            [&](float px, float py) {
                // Distance beyond an inner square of half-side 18; accepting less than 6 rounds
                // the corners of a die 48 pixels wide.
                float dx = std::fmax(std::fabs(px - x) - 18, 0);
                float dy = std::fmax(std::fabs(py - y) - 18, 0);
                return dx * dx + dy * dy < 36;
            },
            hex(0xF4F0E8));
        // Indexed by the face's number, so row 0 is empty. Unused places in shorter rows are zero,
        // which would be a centre pip, so the loop must stop at face.
        const int pips[7][6][2] = {{},
                                   {{0, 0}},
                                   {{-1, -1}, {1, 1}},
                                   {{-1, -1}, {0, 0}, {1, 1}},
                                   {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}},
                                   {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}},
                                   {{-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}}};
        for (int i = 0; i < face; i++)
            c.disc(x + pips[face][i][0] * 12.0f, y + pips[face][i][1] * 12.0f, 4, hex(0x202020));
    };
    die(60, 72, 3);
    die(150, 62, 6);
    die(244, 78, 5);
}

void frogs(canvas &c)
{
    c.sky(hex(0x3080A0), hex(0x205870));
    random_sequence r{101};
    for (int i = 0; i < 12; i++) {
        float x = 20 + r.below(264), y = 16 + r.below(112);
        c.fill(
            [&](float px, float py) {
                float dx = (px - x) / 1.3f, dy = py - y;
                // An ellipse 1.3 times wider than high, without a wedge that opens to the right
                // from its centre.
                return dx * dx + dy * dy < 14 * 14 && !(dx > 0 && std::fabs(dy) < dx * 0.4f);
            },
            hex(0x50A840));
        c.disc(x - 4, y, 6, hex(0x90D030));
        c.disc(x - 7, y - 5, 2, hex(0x101010));
        c.disc(x - 1, y - 5, 2, hex(0x101010));
    }
    c.disc(270, 20, 10, hex(0xFFF080), 0.6f);
}

struct picture {
    const char *name;
    void (*draw)(canvas &c);
};

// A new picture needs its function and a row here; the name also becomes the file's name.
constexpr picture PICTURES[] = {
    {"starfield", starfield}, {"harbour", harbour}, {"lantern_bay", lantern_bay},
    {"hexagons", hexagons},   {"rain", rain},       {"tower", tower},
    {"neon_grid", neon_grid}, {"aurora", aurora},   {"dunes", dunes},
    {"planet", planet},       {"fenmoor", fenmoor}, {"spiral", spiral},
    {"comet", comet},         {"forest", forest},   {"maze", maze},
    {"skyline", skyline},     {"circuit", circuit}, {"foundry", foundry},
    {"noise", noise},         {"dice", dice},       {"frogs", frogs},
};

}   // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures DIRECTORY\n");
        return 2;
    }
    for (const picture &p : PICTURES) {
        // A new canvas for each picture, so nothing of the previous one shows through.
        canvas c;
        p.draw(c);
        std::vector<uint8_t> bytes;
        // Values are limited to 0 to 255 before rounding, as a byte cast would otherwise wrap
        // them.
        for (const rgb &v : c.px) {
            for (float f : {v.r, v.g, v.b})
                bytes.push_back(static_cast<uint8_t>(std::lround(f < 0 ? 0 : f > 255 ? 255 : f)));
        }
        std::string path = std::string(argv[1]) + "/" + p.name + ".png";
        // Rows are packed without padding, 912 bytes each. Zero means failure, which ends the run
        // and leaves the pictures already written.
        if (!stbi_write_png(path.c_str(), WIDTH, HEIGHT, 3, bytes.data(), WIDTH * 3)) {
            std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
