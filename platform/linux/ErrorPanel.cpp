#include "ErrorPanel.h"

#include <GLES/gl.h>

#include <algorithm>

#include "PanelFont.h"

namespace platform {

namespace {

// A report of a runaway recursion is thousands of lines; the panel keeps what
// a screen can show and counts the rest.
const size_t kKeptLines = 200;
const int kTabWidth = 4;

struct Rgba {
    GLubyte r, g, b, a;
};

const Rgba kBacking = {0x30, 0x08, 0x08, 0xE0};
const Rgba kHintColour = {0xC0, 0xC0, 0xC0, 0xFF};
const Rgba kTextColour = {0xFF, 0xFF, 0xFF, 0xFF};

std::string ExpandTabs(const std::string& line)
{
    std::string out;
    for (char c : line) {
        if (c == '\t') {
            do
                out += ' ';
            while (out.size() % kTabWidth != 0);
        } else if (c != '\r' && c != '\n') {
            out += c;
        }
    }
    return out;
}

// Triangles of the panel: two per rectangle, each vertex with its colour.
class Mesh {
public:
    void Rect(float x, float y, float w, float h, const Rgba& colour)
    {
        const float corners[6][2] = {{x, y}, {x + w, y}, {x, y + h}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        for (const auto& corner : corners) {
            positions_.push_back(corner[0]);
            positions_.push_back(corner[1]);
            colours_.insert(colours_.end(), {colour.r, colour.g, colour.b, colour.a});
        }
    }

    // Lit pixels of one glyph row that touch each other make one rectangle.
    void Text(const std::string& text, int left, int top, int scale, const Rgba& colour)
    {
        for (size_t i = 0; i < text.size(); ++i) {
            const int cellX = left + static_cast<int>(i) * PanelFont::kCellWidth * scale;
            for (int row = 0; row < PanelFont::kGlyphHeight; ++row) {
                for (int x = 0; x < PanelFont::kGlyphWidth;) {
                    if (!PanelFont::IsLit(text[i], x, row)) {
                        ++x;
                        continue;
                    }
                    int end = x;
                    while (end < PanelFont::kGlyphWidth && PanelFont::IsLit(text[i], end, row))
                        ++end;
                    Rect(static_cast<float>(cellX + x * scale), static_cast<float>(top + row * scale),
                         static_cast<float>((end - x) * scale), static_cast<float>(scale), colour);
                    x = end;
                }
            }
        }
    }

    void Draw() const
    {
        if (positions_.empty())
            return;
        glVertexPointer(2, GL_FLOAT, 0, positions_.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours_.data());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(positions_.size() / 2));
    }

private:
    std::vector<GLfloat> positions_;
    std::vector<GLubyte> colours_;
};

// Fixed-function state the panel changes, put back as it was found.
class SavedState {
public:
    SavedState()
    {
        glGetIntegerv(GL_VIEWPORT, viewport_);
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode_);
        glGetIntegerv(GL_BLEND_SRC, &blendSrc_);
        glGetIntegerv(GL_BLEND_DST, &blendDst_);
        for (size_t i = 0; i < sizeof(kCaps) / sizeof(kCaps[0]); ++i)
            enabled_[i] = glIsEnabled(kCaps[i]);
        for (size_t i = 0; i < sizeof(kArrays) / sizeof(kArrays[0]); ++i)
            arrays_[i] = glIsEnabled(kArrays[i]);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
    }
    ~SavedState()
    {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(static_cast<GLenum>(matrixMode_));
        for (size_t i = 0; i < sizeof(kCaps) / sizeof(kCaps[0]); ++i)
            enabled_[i] ? glEnable(kCaps[i]) : glDisable(kCaps[i]);
        for (size_t i = 0; i < sizeof(kArrays) / sizeof(kArrays[0]); ++i)
            arrays_[i] ? glEnableClientState(kArrays[i]) : glDisableClientState(kArrays[i]);
        glBlendFunc(static_cast<GLenum>(blendSrc_), static_cast<GLenum>(blendDst_));
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    static constexpr GLenum kCaps[] = {GL_TEXTURE_2D,   GL_DEPTH_TEST, GL_BLEND,
                                       GL_SCISSOR_TEST, GL_ALPHA_TEST, GL_CULL_FACE};
    static constexpr GLenum kArrays[] = {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY};
    GLint viewport_[4];
    GLint matrixMode_ = GL_MODELVIEW;
    GLint blendSrc_ = GL_ONE, blendDst_ = GL_ZERO;
    GLboolean enabled_[sizeof(kCaps) / sizeof(kCaps[0])];
    GLboolean arrays_[sizeof(kArrays) / sizeof(kArrays[0])];
};

constexpr GLenum SavedState::kCaps[];
constexpr GLenum SavedState::kArrays[];

}  // namespace

ErrorPanel::ErrorPanel() : dropped_(0), hint_("click or press a key to go on") { }

void ErrorPanel::AddLine(const char* line)
{
    const std::string text = line ? line : "";
    if (lines_.size() >= kKeptLines) {
        ++dropped_;
        return;
    }
    lines_.push_back(text);
}

void ErrorPanel::Dismiss()
{
    lines_.clear();
    dropped_ = 0;
}

int ErrorPanel::Scale(int height)
{
    // About 30 lines on any surface, never smaller than the font's own pixels.
    return std::max(1, height / (30 * PanelFont::kCellHeight));
}

std::vector<std::string> ErrorPanel::Layout(int width, int height) const
{
    std::vector<std::string> out;
    if (lines_.empty())
        return out;
    const int scale = Scale(height);
    const int columns = std::max(1, (width - 2 * kMargin) / (PanelFont::kCellWidth * scale));
    const int rows = std::max(2, (height - 2 * kMargin) / (PanelFont::kCellHeight * scale));

    std::vector<std::string> body;
    for (const std::string& line : lines_) {
        const std::string expanded = ExpandTabs(line);
        if (expanded.empty())
            body.push_back(std::string());
        for (size_t at = 0; at < expanded.size(); at += static_cast<size_t>(columns))
            body.push_back(expanded.substr(at, static_cast<size_t>(columns)));
    }
    out.push_back(hint_.substr(0, static_cast<size_t>(columns)));
    out.push_back(std::string());
    const size_t room = static_cast<size_t>(rows) - out.size();
    size_t hidden = dropped_;
    if (body.size() > room) {
        hidden += body.size() - (room - 1);
        body.resize(room - 1);
    }
    out.insert(out.end(), body.begin(), body.end());
    if (hidden)
        out.push_back(("... " + std::to_string(hidden) + " more lines").substr(0, static_cast<size_t>(columns)));
    return out;
}

void ErrorPanel::Draw(int width, int height) const
{
    if (lines_.empty() || width <= 0 || height <= 0)
        return;
    SavedState saved;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0.0f, static_cast<GLfloat>(width), static_cast<GLfloat>(height), 0.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);

    const int scale = Scale(height);
    Mesh mesh;
    mesh.Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), kBacking);
    const std::vector<std::string> text = Layout(width, height);
    for (size_t i = 0; i < text.size(); ++i)
        mesh.Text(text[i], kMargin, kMargin + static_cast<int>(i) * PanelFont::kCellHeight * scale, scale,
                  i == 0 ? kHintColour : kTextColour);
    mesh.Draw();
}

}  // namespace platform
