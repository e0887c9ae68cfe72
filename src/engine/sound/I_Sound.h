// The game's sound service: effects, numbered sounds, sound files, background
// music, the user's two volumes and footstep players. Published as "Sound";
// the edit queue, the player, scripts, the UI and the inventory call it, all
// on the main thread.
#pragma once

class I_StepSound;

class I_Sound {
public:
    virtual int start() = 0;
    // Reads the two volumes from the user options and loads the hit sounds.
    virtual void init() = 0;
    // Builds a new footstep player into *out; the module keeps it.
    virtual int initStepSound(I_StepSound** out) = 0;
    // The stone dig sound for kind -1, the gravel one for any other kind.
    virtual int playDig(int kind) = 0;
    // The wood sound, played when a cube is placed.
    virtual int playDigWood() = 0;
    // A numbered effect (0..21); other ids do nothing.
    virtual void playById(int id) = 0;
    virtual void playFile(const wchar_t* path) = 0;
    // Starts a random track of the music folder unless one is playing; from the
    // first call on, a 3000 ms timer keeps the music going.
    virtual void playBgm() = 0;
    // Option values: 50 is full volume, 100 twice that, 0 silence. The sound
    // volume applies to effects started later; the music volume at once.
    virtual void setSoundVolume(int value) = 0;
    virtual void setMusicVolume(int value) = 0;
    // The next of the four alternating hit sounds.
    virtual void playHit() = 0;
    virtual ~I_Sound() = default;
};
