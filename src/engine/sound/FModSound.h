// The sound module: effects, numbered sounds, files, music and footsteps over
// our audio kit, with one volume for effects and one for music.
#pragma once

#include "engine/sound/I_FModSound.h"
#include "engine/sound/SoundHooks.h"
#include "platform/audio/AudioKit.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class StepSound;
class I_Timer;

class FModSound : public I_FModSound {
public:
    static constexpr int kChannels = 32;
    static constexpr int kBgmCheckMs = 3000;

    FModSound();
    explicit FModSound(SoundHooks hooks);
    // Defined out of line because stepPlayers_ owns StepSound objects, and deleting them needs the
    // complete type, which is only forward-declared here.
    ~FModSound() override;

    // Does no work; the volumes and the hit sounds are left to init.
    int start() override { return 1; }
    void init() override;
    int initStepSound(I_StepSound** out) override;
    int playDig(int kind) override;
    int playDigWood() override;
    void playById(int id) override;
    void playFile(const wchar_t* path) override;
    void playBgm() override;
    void setSoundVolume(int value) override;
    void setMusicVolume(int value) override;
    void playHit() override;

    // For tests and diagnostics.
    const std::shared_ptr<audio::System>& audioSystem() const { return system_; }
    // A factor that starts at 1.0, not the option value that setSoundVolume takes.
    float soundVolume() const { return levels_->sound; }
    float musicVolume() const { return levels_->music; }
    const std::vector<std::wstring>& musicFiles() const { return musicFiles_; }
    const std::wstring& currentMusic() const { return currentMusic_; }

private:
    struct Numbered {
        std::vector<std::wstring> files;
        audio::Sound* sound = nullptr;
    };

    void buildTable();
    void log(const std::wstring& text);
    void startEffect(audio::Sound* sound);
    audio::Sound* load(const std::wstring& path);
    void collectMusic();
    void loadDigSounds();

    SoundHooks hooks_;
    std::shared_ptr<audio::System> system_;
    audio::Channel effectChannel_;
    audio::Channel musicChannel_;
    audio::Result createResult_ = audio::OK;

    // One object for the module and its footstep players: StepSound reads the sound field at each
    // step, so change the fields in place. Putting a new object here would leave existing players
    // on the old volume.
    std::shared_ptr<SoundLevels> levels_ = std::make_shared<SoundLevels>();
    std::map<int, Numbered> table_;
    std::map<int, audio::Sound*> hits_;
    int hitIndex_ = 0;
    audio::Sound* digGravel_ = nullptr;
    audio::Sound* digStone_ = nullptr;
    audio::Sound* digWood_ = nullptr;
    std::map<std::wstring, audio::Sound*> fileSounds_;

    bool musicCollected_ = false;
    std::vector<std::wstring> musicFiles_;
    audio::Sound* music_ = nullptr;
    std::wstring currentMusic_;
    std::shared_ptr<I_Timer> bgmTimer_;

    // initStepSound hands out plain pointers and I_StepSound::release does nothing, so the players
    // live until the module goes. Being the last member, this list is destroyed first, while the
    // levels and the audio system still exist.
    std::vector<std::unique_ptr<StepSound>> stepPlayers_;
};
