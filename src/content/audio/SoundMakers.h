#pragma once
// The synthesis recipes behind SoundLibrary's table. Internal to the audio folder.

#include "content/audio/PcmClip.h"
#include "content/audio/Synth.h"

namespace lapida::synth::sounds {

// Finishing passes shared by the recipes.
PcmClip oneShot(Signal s, float dbfs);
/// `s` rendered `length` + `fade` samples long; crossfaded into a loop of `length`.
PcmClip textureLoop(Signal s, size_t length, size_t fade, float dbfs);
/// A stereo loop of `length` samples from two parts: `events` (notes, calls; anything past the
/// end is folded onto the start) and `texture` (continuous beds, rendered `length` + `fade`
/// long and crossfaded). Either part may be empty.
PcmClip stereoLoop(Stereo events, Stereo texture, size_t length, size_t fade, float dbfs);
/// Deterministic pseudo-random number in [0, 1) for placing events.
float rnd(int i, int salt);

// Gameplay
PcmClip hordeLoop();
PcmClip ambienceHouse();
PcmClip ambienceRestaurant();
PcmClip ambienceGraveyard();
PcmClip shot();
PcmClip bombExplosion();
PcmClip flamethrowerLoop();
PcmClip bulletExplosion();
PcmClip death();
PcmClip hit();
PcmClip pickup();
PcmClip digging();
PcmClip shieldHit();
PcmClip clockFreeze();
PcmClip clockTickLoop();

// Menus
PcmClip menuMusicLoop();
PcmClip button();
PcmClip slider();
PcmClip coin();
PcmClip cashRegister();

}  // namespace lapida::synth::sounds
