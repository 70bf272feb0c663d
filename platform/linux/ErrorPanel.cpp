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
// Vertices of one draw call: whole rectangles, few enough for the buffer a
// browser's GL copies client arrays into.
const size_t kRunVertices = 6 * 4096;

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

// Triangles of the panel: two per rectangle, each vertex with its colour,
// interleaved as the sprite batches are: a GL that copies client arrays into
// a buffer of its own (WebGL has no client arrays) copies one block.
class Mesh {
public:
    void Rect(float x, float y, float w, float h, const Rgba& colour)
    {
        const float corners[6][2] = {{x, y}, {x + w, y}, {x, y + h}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        for (const auto& corner : corners)
            vertices_.push_back(Vertex {corner[0], corner[1], colour});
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

    // A report full of text is tens of thousands of triangles.
    void Draw() const
    {
        for (size_t first = 0; first < vertices_.size(); first += kRunVertices) {
            const Vertex* run = vertices_.data() + first;
            const size_t count = std::min(kRunVertices, vertices_.size() - first);
            glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &run->x);
            glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &run->colour);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
        }
    }

private:
    struct Vertex {
        GLfloat x, y;
        Rgba colour;
    };
    std::vector<Vertex> vertices_;
};

// What the GL ES 1.1 emulation of a browser does not answer (WebGL knows
// neither texturing nor the alpha test as a query, and names the blend
// factors GL_BLEND_SRC_RGB and GL_BLEND_DST_RGB) is recognised by the error
// the query leaves.
void ClearGlErrors()
{
    while (glGetError() != GL_NO_ERROR) {
    }
}

bool QueryBoolean(GLenum name, GLboolean& value)
{
    ClearGlErrors();
    GLboolean answer = GL_FALSE;
    glGetBooleanv(name, &answer);
    if (glGetError() != GL_NO_ERROR)
        return false;
    value = answer;
    return true;
}

GLint QueryBlendFactor(GLenum name, GLenum webName, GLint fallback)
{
    ClearGlErrors();
    GLint value = fallback;
    glGetIntegerv(name, &value);
    if (glGetError() == GL_NO_ERROR)
        return value;
    value = fallback;
    glGetIntegerv(webName, &value);
    if (glGetError() != GL_NO_ERROR)
        value = fallback;
    return value;
}

const GLenum kBlendSrcRgb = 0x80C9;
const GLenum kBlendDstRgb = 0x80C8;

// Fixed-function state the panel changes, put back as it was found.
// glGetBooleanv answers for capabilities and client arrays alike; the
// browser's emulation answers glIsEnabled with "off" for texturing and the
// client arrays whatever their state, so that is asked only where the first
// query is refused. Texturing the emulation cannot report at all: it is left
// on, as the shell draws (the panel comes after the stage).
class SavedState {
public:
    SavedState()
    {
        glGetIntegerv(GL_VIEWPORT, viewport_);
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode_);
        blendSrc_ = QueryBlendFactor(GL_BLEND_SRC, kBlendSrcRgb, GL_SRC_ALPHA);
        blendDst_ = QueryBlendFactor(GL_BLEND_DST, kBlendDstRgb, GL_ONE_MINUS_SRC_ALPHA);
        for (size_t i = 0; i < sizeof(kCaps) / sizeof(kCaps[0]); ++i) {
            if (!QueryBoolean(kCaps[i], enabled_[i]))
                enabled_[i] = kCaps[i] == GL_TEXTURE_2D ? GL_TRUE : glIsEnabled(kCaps[i]);
        }
        for (size_t i = 0; i < sizeof(kArrays) / sizeof(kArrays[0]); ++i) {
            if (!QueryBoolean(kArrays[i], arrays_[i]))
                arrays_[i] = glIsEnabled(kArrays[i]);
        }
        ClearGlErrors();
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
