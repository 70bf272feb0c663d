/*
 * Builds the panel and every lit font pixel as coloured rectangles in one triangle list, then
 * draws that list with a single GL call. Quad appends each rectangle, and DrawStatsOverlay does
 * the layout in surface pixels with y growing upwards, so lines step down from the top edge. The
 * panel goes in first because triangles are blended in list order and the text must land on it.
 */
#include "StatsOverlay.h"

#include <GLES/gl.h>

#include <cstdint>

#include "PanelFont.h"

namespace velmora {

namespace {

struct Vertex {
    GLfloat x, y;
    GLubyte rgba[4];
};

// Two triangles sharing the diagonal from (x0, y0) to (x1, y1), six vertices in all, since
// GL_TRIANGLES shares none between them.
void Quad(std::vector<Vertex>& out, float x0, float y0, float x1, float y1, const GLubyte (&rgba)[4])
{
    const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
    for (const auto& c : corners) {
        Vertex v;
        v.x = c[0];
        v.y = c[1];
        for (int i = 0; i < 4; ++i)
            v.rgba[i] = rgba[i];
        out.push_back(v);
    }
}

// The error panel's built-in font, so the overlay needs nothing of the package.
using platform::PanelFont;
const float kAdvance = float(PanelFont::kCellWidth);  // font pixels from one character to the next
const float kLineHeight = float(PanelFont::kCellHeight);
const float kMargin = 4.0f;

}  // namespace

void DrawStatsOverlay(const std::vector<std::string>& lines, int surfaceWidth, int surfaceHeight)
{
    // Past this point the list holds at least the panel, so taking the address of vertices[0]
    // below is valid.
    if (lines.empty() || surfaceWidth <= 0 || surfaceHeight <= 0)
        return;
    size_t longest = 0;
    for (const std::string& line : lines)
        if (line.size() > longest)
            longest = line.size();
    // Two surface pixels per font pixel where the lines fit that way.
    const float kPixel =
        (float(longest) * kAdvance + 3.0f) * 2.0f + 2.0f * kMargin <= float(surfaceWidth) ? 2.0f : 1.0f;
    static const GLubyte kPanel[4] = {0, 0, 0, 160};
    static const GLubyte kInk[4] = {255, 255, 160, 255};
    std::vector<Vertex> vertices;
    const float top = float(surfaceHeight) - kMargin;
    Quad(vertices, kMargin, top - (float(lines.size()) * kLineHeight + 2.0f) * kPixel,
         kMargin + (float(longest) * kAdvance + 3.0f) * kPixel, top, kPanel);
    for (size_t l = 0; l < lines.size(); ++l) {
        const float lineTop = top - (float(l) * kLineHeight + 2.0f) * kPixel;
        for (size_t i = 0; i < lines[l].size(); ++i) {
            const char c = lines[l][i];
            if (c == ' ')
                continue;
            const float left = kMargin + (2.0f + float(i) * kAdvance) * kPixel;
            for (int row = 0; row < PanelFont::kGlyphHeight; ++row)
                for (int col = 0; col < PanelFont::kGlyphWidth; ++col)
                    if (PanelFont::IsLit(c, col, row)) {
                        // Row 0 is the glyph's top row, so rows are subtracted from lineTop; row +
                        // 1 gives the lower edge that Quad takes as y0.
                        const float x = left + float(col) * kPixel, y = lineTop - float(row + 1) * kPixel;
                        Quad(vertices, x, y, x + kPixel, y + kPixel, kInk);
                    }
        }
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // GL reads these arrays from client memory during glDrawArrays, so the vector must not grow
    // between here and the draw.
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), vertices[0].rgba);
    // The array stays enabled for the game's drawing; it must point at
    // readable memory, whatever it holds.
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
    // Both are switched on whatever they were before, and the blend function stays as set above.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
}

}  // namespace velmora
