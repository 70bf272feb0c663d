#ifndef BLA_RENDERER_H
#define BLA_RENDERER_H

namespace bla {

// The engine's type for a drawing back end. The player and the display tree
// only pass it down to the shape renderers, which know the concrete renderer
// of their platform; the engine itself never draws.
class IRenderer {
public:
    virtual ~IRenderer() { }
};

}  // namespace bla

#endif
