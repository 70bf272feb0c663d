#ifndef BLA_TIMELINE_CONTROLLER_H
#define BLA_TIMELINE_CONTROLLER_H

// The play head of one movie clip: which scene and which tick it shows, which
// tick comes next, whether it plays, and whether a script jumped during the
// current tick (the clip then runs the tick again at the new position).
namespace bla {

class CTimeLineController {
public:
    CTimeLineController() { Init(); }

    void Init()
    {
        curFrame_ = 0;
        nextFrame_ = 1;
        curScene_ = 0;
        jumped_ = 0;
        playing_ = 1;
    }

    // Both frames move so that the clip shows the target in the same pass and
    // the following IncFrame steps to target + 1.
    void Goto(int frame)
    {
        if (frame != nextFrame_ || frame != curFrame_) {
            nextFrame_ = curFrame_ = frame;
            jumped_ = 1;
        }
    }

    void Play() { playing_ = 1; }
    void Stop() { playing_ = 0; }

    // False when stopped and on the step that wraps back to tick 0; the clip
    // raises its end-of-scene event on that result.
    bool IncFrame(int length)
    {
        if (!playing_)
            return false;
        curFrame_ = nextFrame_;
        nextFrame_ = curFrame_ + 1;
        if (nextFrame_ > length) {
            curFrame_ = 0;
            nextFrame_ = 1;
            return false;
        }
        return true;
    }

    void SetFrame(int frame) { curFrame_ = frame; }
    void SetCurSceneIdx(int index)
    {
        curScene_ = index;
        curFrame_ = 0;
    }

    int GetCurFrameIdx() const { return curFrame_; }
    int GetNextFrameIdx() const { return nextFrame_; }
    int GetCurSceneIdx() const { return curScene_; }
    bool IsPlaying() const { return playing_ != 0; }
    bool IsJumped() const { return jumped_ != 0; }
    void ResetJumped() { jumped_ = 0; }

private:
    int curFrame_;
    int nextFrame_;
    int curScene_;
    // 32-bit flags, as the rest of the engine stores them.
    int jumped_;
    int playing_;
};

}  // namespace bla

#endif
