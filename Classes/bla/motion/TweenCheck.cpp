/*
 * Checks a key frame's tween settings and describes each problem found as a sentence fragment. The
 * type comes first, because no tween or an unknown type ends the check; speed and path data are
 * judged independently, and symbol shapes are compared last, only when a next key frame exists.
 */
#include "TweenCheck.h"

#include "BlaTypes.h"
#include "Symbol.h"

namespace bla {

namespace {

// These must agree with kPathMotion and the easing table that MotionTween.cpp goes by, or the
// warnings would not match the playback.
const INT32 kPathType = 2;
const INT32 kLastType = 32;

std::string Quoted(const char* text)
{
    return std::string("\"") + (text ? text : "") + "\"";
}

std::string LowerFirst(const char* word)
{
    std::string out(word ? word : "");
    if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z')
        out[0] = static_cast<char>(out[0] - 'A' + 'a');
    return out;
}

// The missing case stays unquoted, so it cannot be mistaken for a symbol of that name.
std::string SymbolNameOf(const SHAPE_SYMBOL* shape)
{
    return shape->symbolId ? Quoted(shape->symbolId->GetName()) : std::string("no symbol");
}

}  // namespace

std::vector<std::string> TweenProblems(const FrameEntry& frame, const FrameEntry* next)
{
    std::vector<std::string> problems;
    const INT32 type = frame.frame_.motionTweenType;
    if (type == 0)
        return problems;
    if (type < 0 || type > kLastType) {
        problems.push_back("the tween type " + std::to_string(type) + " is not one of 0 to " +
                           std::to_string(kLastType) + ", so the shapes do not move");
        return problems;
    }
    const INT32 speed = frame.frame_.motionTweenSpeed;
    // By the formula of MotionTweenTime, speed 200 at t 0.75 gives 2.25 - 1.125 = 1.125, past the
    // end, and speed -200 at t 0.25 gives -0.125, before the start.
    if (speed < kMinTweenSpeed || speed > kMaxTweenSpeed)
        problems.push_back("the tween speed " + std::to_string(speed) + " lies outside " +
                           std::to_string(kMinTweenSpeed) + " to " + std::to_string(kMaxTweenSpeed) +
                           ", so the shapes overshoot or run backwards");
    // One path point takes four bytes, so fewer hold none.
    if (type == kPathType && frame.motionTweenData_.size() < 4)
        problems.push_back("the path tween has no path data, so the shapes do not move");
    // The last key frame of a layer tweening toward nothing is common in
    // looping layers and harmless.
    if (!next)
        return problems;
    // Shapes pair with the next key frame's shapes by position.
    for (size_t i = 0; i < frame.shapes_.size(); ++i) {
        // Skipped entries still use up their index, which keeps the pairing in step with
        // MakeMotionTween.
        const ShapeEntry* entry = frame.shapes_[i];
        const SHAPE_SYMBOL* shape = entry ? GetShapeSymbol(entry->shape_) : nullptr;
        if (!shape)
            continue;
        const ShapeEntry* partner = i < next->shapes_.size() ? next->shapes_[i] : nullptr;
        const SHAPE_SYMBOL* target = partner ? GetShapeSymbol(partner->shape_) : nullptr;
        const std::string which = "symbol shape " + Quoted(shape->name) + " (" + SymbolNameOf(shape) + ")";
        // The missing shape is ruled out first because the next message reads the partner's type.
        // Symbols are compared by pointer, so equal names alone do not match.
        if (!partner || !partner->shape_)
            problems.push_back("the next key frame holds no shape for " + which + " to tween to, so it stays");
        else if (!target)
            problems.push_back("the next key frame holds a " + LowerFirst(StrShapeType(partner->shape_->type)) +
                               " where " + which + " should tween to the same symbol");
        else if (target->symbolId != shape->symbolId)
            problems.push_back("the next key frame holds " + SymbolNameOf(target) + " where " + which +
                               " should tween to the same symbol");
    }
    return problems;
}

}  // namespace bla
