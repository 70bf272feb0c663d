#ifndef BLA_CLIP_HANDLERS_H
#define BLA_CLIP_HANDLERS_H

// The names the display tree gives a clip's scripts: the globals of a clip's
// scope and the handlers it calls on a clip's object table. The tree calls
// handlers by these names only, so the lists below are exactly what scripts
// can rely on (the player keeps them alive, `velmora --api` prints them).
namespace bla {

namespace handler {
inline constexpr char kOnLoad[] = "onLoad";
inline constexpr char kOnUnload[] = "onUnload";
inline constexpr char kOnEnterFrame[] = "onEnterFrame";
inline constexpr char kOnBeginScene[] = "onBeginScene";
inline constexpr char kOnEndScene[] = "onEndScene";
inline constexpr char kOnMouseMove[] = "onMouseMove";
inline constexpr char kOnMouseDown[] = "onMouseDown";
inline constexpr char kOnMouseUp[] = "onMouseUp";
inline constexpr char kOnMouseRDown[] = "onMouseRDown";
inline constexpr char kOnMouseRUp[] = "onMouseRUp";
inline constexpr char kOnRollOver[] = "onRollOver";
inline constexpr char kOnRollOut[] = "onRollOut";
inline constexpr char kOnKeyDown[] = "onKeyDown";
inline constexpr char kOnKeyUp[] = "onKeyUp";
inline constexpr char kOnAccelerate[] = "onAccelerate";
}  // namespace handler

// Every handler above, in the order of a clip's life; ends with a null name.
extern const char* const kClipHandlers[];

// The globals a clip's scope sets ("this", "parent") and the root clip's
// table ("root"); ends with a null name.
extern const char* const kClipGlobals[];

}  // namespace bla

#endif
