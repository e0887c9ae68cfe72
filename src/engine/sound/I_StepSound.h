// The footstep player: plays the next footstep of the ground material under
// the player, at most one step per 400 ms. The player code gets one from the
// sound module's initStepSound and calls playStep as it walks.
#pragma once

class I_StepSound {
public:
    // Plays the next step of the cube type's material; false when too soon
    // after the last step or when the type has no footsteps.
    virtual bool playStep(int cubeType) = 0;
    virtual int init() = 0;
    // Nothing to undo: the player belongs to the sound module, which keeps it
    // (and its sounds) for as long as the module lives.
    virtual void release() = 0;

protected:
    ~I_StepSound() = default;
};
