/*
 * Decides whether a document can be expanded into a display tree and describes the first problem
 * found. The two rates are checked first, then the document's scenes, then the movie clips of the
 * symbol table. Scene and clip checks call each other: a shape that shows a clip leads into that
 * clip's scene, and the item count comes back up to the shape. Clips that pass are remembered with
 * their counts, so showing one again costs a lookup instead of another walk. A failure returns
 * false through all the levels and ends the check.
 */
#include "DocumentCheck.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <vector>

#include "BlaBinary.h"
#include "BlaTypes.h"
#include "TreeItemLayer.h"

namespace bla {

namespace {

// A key frame may last at most this many ticks; beyond it the tick arithmetic
// of a scene would leave the range of int.
const double kMaxTicks = 1.0e9;

const double kMaxTickRate = 1000.0;

// Refers to the caller's document and error text without owning them, so both must outlive it.
class Checker {
public:
    Checker(const BlaData* data, std::string& error) : data_(data), error_(error) { }

    bool Run()
    {
        // Comparisons with NaN are false, so the test against zero alone would let NaN through.
        if (!std::isfinite(data_->fps) || data_->fps <= 0.0f)
            return Fail("the tick rate (fps %g) is not a positive number", static_cast<double>(data_->fps));
        // Beyond this a tick is shorter than the clock can count a frame's
        // time down by, and a frame would never end.
        if (data_->fps > kMaxTickRate)
            return Fail("the tick rate (fps %g) is above %g ticks a second", static_cast<double>(data_->fps),
                        kMaxTickRate);
        if (!std::isfinite(data_->frameRate) || data_->frameRate <= 0.0f)
            return Fail("the frame rate (%g ticks per frame) is not a positive number",
                        static_cast<double>(data_->frameRate));
        // One count runs through all the document's scenes, so the item limit applies to their
        // sum. A double cannot wrap around when nested clips multiply the number.
        double items = 0;
        for (const SceneEntry* scene : data_->scenes_) {
            if (scene && !CheckScene(scene, "", items))
                return false;
        }
        // Scripts may add any movie clip of the symbol table, shown or not.
        for (const SymbolEntry& entry : data_->symbols_) {
            const ISymbol* symbol = entry.second.GetPtr();
            if (symbol && symbol->GetType() == SYMBOL_TYPE_MOVIECLIP) {
                // Each clip starts from its own count, as it is not part of the scenes counted
                // above. One that a scene already showed is answered from counts_.
                double count = 0;
                if (!CheckClip(static_cast<const CBaseSymbolMovieClip*>(symbol), count))
                    return false;
            }
        }
        return true;
    }

private:
    // The hidden this is argument 1, so the attribute names 2 for the format and 3 for the first
    // value. The result is false so that callers can return it directly.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[512];
        va_list args;
        va_start(args, format);
        // Long names can fill the buffer; the message is then cut at 511 characters and still
        // terminated.
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        error_ = text;
        return false;
    }

    // Counts the items the scene expands to into items.
    bool CheckScene(const SceneEntry* scene, const char* owner, double& items)
    {
        const char* sceneName = scene->scene_.name;
        double longest = 0;
        for (const LayerEntry* layer : scene->layers_) {
            if (!layer)
                continue;
            ++items;
            double total = 0;
            int index = 0;
            for (const FrameEntry* frame : layer->frames_) {
                // Counted before the null test, so the number in a message is the one-based
                // position in the list, null entries included.
                ++index;
                if (!frame)
                    continue;
                ++items;
                // Rounds to the nearest tick: length 3 at 1.5 ticks per frame gives floor(4.5 +
                // 0.5), which is 5. The product is formed in double, where a 32-bit length cannot
                // overflow, and is held to the limit before FrameLengthToTicks gets the same
                // values.
                if (std::floor(static_cast<double>(frame->frame_.length) * data_->frameRate + 0.5) > kMaxTicks)
                    return Fail("%sscene \"%s\", layer \"%s\", key frame %d lasts more than %.0f ticks", owner,
                                sceneName, layer->layer_.name, index, kMaxTicks);
                // Counted exactly as the tree will build it.
                total += FrameLengthToTicks(frame->frame_.length, data_->frameRate);
                for (const ShapeEntry* shape : frame->shapes_) {
                    if (!shape || !shape->shape_)
                        continue;
                    if (!CheckShape(shape, owner, sceneName, layer->layer_.name, index, items))
                        return false;
                }
            }
            // The scene lasts as long as its longest layer: layers of 30 and 45 ticks give 45.
            if (total > longest)
                longest = total;
        }
        if (longest > kMaxTicks)
            return Fail("%sscene \"%s\" lasts more than %.0f ticks", owner, sceneName, kMaxTicks);
        // A scene without layers, or whose layers have no key frames, also ends here, with longest
        // still 0.
        if (longest < 1)
            return Fail("%sscene \"%s\" has no ticks (its key frames have no length)", owner, sceneName);
        // The count came in with what the caller had already found, so this limits the running
        // total and not this scene alone.
        if (items > kMaxTreeItems)
            return Fail("the display tree would hold more than %.0f items", kMaxTreeItems);
        return true;
    }

    bool CheckShape(const ShapeEntry* shape, const char* owner, const char* scene, const char* layer, int frame,
                    double& items)
    {
        ++items;
        const SHAPE* record = shape->shape_;
        if (record->type == SHAPE_TYPE_POLYLINE) {
            const double points = static_cast<const SHAPE_POLYLINE*>(record)->numPts;
            // Five points need 40 bytes; with 39 the check fails and reports 4 held. Spare bytes
            // are accepted. In 32-bit arithmetic 0x20000000 points times 8 would wrap to 0 and
            // pass, hence the double.
            if (points * sizeof(SHAPE_POLYLINE::DATA) > static_cast<double>(shape->rawData_.size()))
                return Fail("%sscene \"%s\", layer \"%s\", key frame %d: polyline \"%s\" counts %.0f points but "
                            "holds %zu",
                            owner, scene, layer, frame, record->name, points,
                            shape->rawData_.size() / sizeof(SHAPE_POLYLINE::DATA));
            return true;
        }
        if (record->type != SHAPE_TYPE_SYMBOL)
            return true;
        const ISymbol* symbol = static_cast<const SHAPE_SYMBOL*>(record)->symbolId;
        // The map is keyed by the record's address, so it must be asked with the document's own
        // record, not a copy. A hit explains a missing symbol by the clip that loading took out,
        // instead of reporting that none was named.
        auto cut = data_->cutClips_.find(record);
        if (!symbol && cut != data_->cutClips_.end()) {
            if (cut->second.containsItself)
                return Fail("%sscene \"%s\", layer \"%s\", key frame %d: symbol shape \"%s\" shows movie clip "
                            "\"%s\", which contains itself",
                            owner, scene, layer, frame, record->name, cut->second.clip->GetName());
            return Fail("%sscene \"%s\", layer \"%s\", key frame %d: symbol shape \"%s\" shows movie clip "
                        "\"%s\", which nests clips more than %d deep",
                        owner, scene, layer, frame, record->name, cut->second.clip->GetName(),
                        static_cast<int>(kMaxClipNesting));
        }
        if (!symbol)
            return Fail("%sscene \"%s\", layer \"%s\", key frame %d: symbol shape \"%s\" names no symbol", owner, scene,
                        layer, frame, record->name);
        switch (symbol->GetType()) {
        case SYMBOL_TYPE_IMAGE:
            return true;
        case SYMBOL_TYPE_MOVIECLIP: {
            // Counted apart from items, so that the number stored for the clip does not depend on
            // where it is shown.
            double count = 0;
            if (!CheckClip(static_cast<const CBaseSymbolMovieClip*>(symbol), count))
                return false;
            items += count;
            return true;
        }
        case SYMBOL_TYPE_SOUND:
            return Fail("%sscene \"%s\", layer \"%s\", key frame %d: symbol shape \"%s\" shows the sound \"%s\"", owner,
                        scene, layer, frame, record->name, symbol->GetName());
        default:
            return Fail("%sscene \"%s\", layer \"%s\", key frame %d: symbol shape \"%s\" shows \"%s\" of unknown "
                        "type %d",
                        owner, scene, layer, frame, record->name, symbol->GetName(), symbol->GetType());
        }
    }

    // Items one instance of the clip expands to, nested clips included.
    bool CheckClip(const CBaseSymbolMovieClip* clip, double& count)
    {
        auto known = counts_.find(clip);
        if (known != counts_.end()) {
            count = known->second;
            return true;
        }
        // A clip enters counts_ after its scene has passed, so one that is still open cannot have
        // been answered by the lookup above.
        for (const ISymbol* open : path_)
            if (open == clip)
                return Fail("movie clip \"%s\" contains itself", clip->GetName());
        if (static_cast<int>(path_.size()) >= kMaxShownClipNesting)
            return Fail("movie clips are nested more than %d deep", kMaxShownClipNesting);
        path_.push_back(clip);
        // Messages name the innermost clip, not the whole chain that led to it.
        std::string owner = std::string("movie clip \"") + clip->GetName() + "\", ";
        // The clip itself is one item. With one layer, one key frame and one image shape it comes
        // to 4, and a shape showing it adds 5 to its own scene.
        count = 1;
        const bool ok = CheckScene(clip->GetSceneEntry(), owner.c_str(), count);
        // Removed before the result is looked at, so path_ is restored on failure too.
        path_.pop_back();
        if (!ok)
            return false;
        counts_[clip] = count;
        return true;
    }

    const BlaData* data_;
    std::string& error_;
    // The clips being checked now, outermost first.
    std::vector<const ISymbol*> path_;
    std::map<const ISymbol*, double> counts_;
};

}  // namespace

// On success error keeps whatever text it had, so callers must go by the result.
bool CheckDocument(const BlaData* data, std::string& error)
{
    if (!data) {
        error = "no document";
        return false;
    }
    return Checker(data, error).Run();
}

}  // namespace bla
