#include "StatsOverlay.h"

#include <GLES/gl.h>

#include <cstdint>

namespace velmora {

namespace {

struct Glyph {
    char c;
    uint8_t rows[7];  // five columns each, the leftmost in bit 4
};

const Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}}, {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
};

const Glyph* Find(char c) {
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return nullptr;
}

struct Vertex {
    GLfloat x, y;
    GLubyte rgba[4];
};

void Quad(std::vector<Vertex>& out, float x0, float y0, float x1, float y1, const GLubyte (&rgba)[4]) {
    const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
    for (const auto& c : corners) {
        Vertex v;
        v.x = c[0];
        v.y = c[1];
        for (int i = 0; i < 4; ++i) v.rgba[i] = rgba[i];
        out.push_back(v);
    }
}

const float kAdvance = 6.0f;      // font pixels from one character to the next
const float kLineHeight = 9.0f;
const float kMargin = 4.0f;

}  // namespace

void DrawStatsOverlay(const std::vector<std::string>& lines, int surfaceWidth, int surfaceHeight) {
    if (lines.empty() || surfaceWidth <= 0 || surfaceHeight <= 0) return;
    size_t longest = 0;
    for (const std::string& line : lines)
        if (line.size() > longest) longest = line.size();
    // Two surface pixels per font pixel where the lines fit that way.
    const float kPixel = (float(longest) * kAdvance + 3.0f) * 2.0f + 2.0f * kMargin <= float(surfaceWidth) ? 2.0f : 1.0f;
    static const GLubyte kPanel[4] = {0, 0, 0, 160};
    static const GLubyte kInk[4] = {255, 255, 160, 255};
    std::vector<Vertex> vertices;
    const float top = float(surfaceHeight) - kMargin;
    Quad(vertices, kMargin, top - (float(lines.size()) * kLineHeight + 2.0f) * kPixel,
         kMargin + (float(longest) * kAdvance + 3.0f) * kPixel, top, kPanel);
    for (size_t l = 0; l < lines.size(); ++l) {
        const float lineTop = top - (float(l) * kLineHeight + 2.0f) * kPixel;
        for (size_t i = 0; i < lines[l].size(); ++i) {
            const Glyph* glyph = Find(lines[l][i]);
            if (!glyph) continue;
            const float left = kMargin + (2.0f + float(i) * kAdvance) * kPixel;
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (glyph->rows[row] & (0x10 >> col)) {
                        const float x = left + float(col) * kPixel, y = lineTop - float(row + 1) * kPixel;
                        Quad(vertices, x, y, x + kPixel, y + kPixel, kInk);
                    }
        }
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), vertices[0].rgba);
    // The array stays enabled for the game's drawing; it must point at
    // readable memory, whatever it holds.
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
}

}  // namespace velmora
