/*
 * Composes the two looping songs from text. Chord plans ("bass | pad notes") and melody lines
 * ("note:length" in sixteenths) are parsed to MIDI numbers, and a Grid turns bar and sixteenth
 * positions into sample offsets. Each bar's loop then calls the instrument functions to write into
 * separate buses. Those are summed into a mix, passed through reverb and delay sends, released
 * after their last use, and mastered to a target loudness under a peak ceiling.
 */
#include "assets/gen/Songs.h"

#include <sstream>
#include <stdexcept>
#include <string>

namespace gen {

namespace {

// Names such as "C4", "F#5" or "Bb3" become MIDI numbers with C4 = 60: kSteps gives each letter's
// pitch class, # or b moves it a semitone, and each octave adds 12. E.g. "F#5" gives 5 + 1 = 6,
// then 12 * 6 + 6 = 78. A missing octave makes std::stoi throw.
int ParseNote(const std::string& name) {
  static const int kSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.empty() || name[0] < 'A' || name[0] > 'G') throw std::runtime_error("bad note " + name);
  int pc = kSteps[name[0] - 'A'];
  size_t i = 1;
  if (i < name.size() && name[i] == '#') { ++pc; ++i; }
  else if (i < name.size() && name[i] == 'b') { --pc; ++i; }
  int octave = std::stoi(name.substr(i));
  return 12 * (octave + 1) + pc;
}

// Splits on whitespace; an empty string gives an empty list.
std::vector<int> ParseNotes(const std::string& text) {
  std::istringstream in(text);
  std::vector<int> out;
  for (std::string w; in >> w;) out.push_back(ParseNote(w));
  return out;
}

// step is the start in sixteenths from the start of the song, steps the length in sixteenths, midi
// the pitch.
struct Note { double step; double steps; int midi; };

// "F#5:4 E5:2 r:2": notes and rests with lengths in sixteenths, from `startStep` on.
std::vector<Note> ParseLine(const std::string& text, double startStep) {
  std::istringstream in(text);
  std::vector<Note> out;
  double pos = startStep;
  for (std::string w; in >> w;) {
    size_t colon = w.find(':');
    if (colon == std::string::npos) throw std::runtime_error("bad melody token " + w);
    // Lengths may be fractional; a rest ("r") adds no note but still moves the position on. E.g.
    // "F#5:4 r:2 D5:4" from 64 gives notes at 64 and 70.
    double len = std::stod(w.substr(colon + 1));
    std::string name = w.substr(0, colon);
    if (name != "r") out.push_back({pos, len, ParseNote(name)});
    pos += len;
  }
  return out;
}

// bass is the root used by Bass; pad holds the chord tones used by Pad, the keys, the bells and
// the arpeggio.
struct Chord {
  int bass;
  std::vector<int> pad;
};

std::vector<Chord> ParseChords(const std::vector<std::string>& bars) {
  std::vector<Chord> out;
  for (const std::string& b : bars) {
    // The bass is the first word, up to the first space; the pad notes are everything after '|'.
    // E.g. "D2 | F#3 A3" gives bass 38 and pad {54, 57}.
    size_t bar = b.find('|');
    out.push_back({ParseNote(b.substr(0, b.find(' '))), ParseNotes(b.substr(bar + 1))});
  }
  return out;
}

// At counts from sample 0, so At(0, s) with s beyond 16 reaches later bars, which is how the
// melody lines are placed.
struct Grid {
  int64_t step;  // samples per sixteenth
  int64_t At(int bar, double s) const { return static_cast<int64_t>((bar * 16 + s) * step); }
  int64_t Len(double steps) const { return static_cast<int64_t>(steps * step); }
};

}  // namespace

Bus MakeMenuSong() {
  // 7875 samples per sixteenth is 31500 per beat, which at 44100 samples a second is 84 beats a
  // minute.
  const Grid g{7875};  // 84 beats a minute
  const int bars = 32;
  // 32 bars of 16 sixteenths: 32 * 16 * 7875 = 4,032,000 samples.
  const size_t length = static_cast<size_t>(g.At(bars, 0));
  // One entry per bar, 32 in all, indexed by bar below.
  std::vector<std::string> plan = {
      "D2 | F#3 A3 C#4 E4", "G2 | F#3 B3 D4", "B1 | F#3 A3 B3 D4", "A1 | E3 A3 D4",       // intro
      "D2 | F#3 A3 D4", "B1 | F#3 B3 D4", "G2 | G3 B3 D4", "A1 | E3 A3 C#4",             // A
      "D2 | F#3 A3 D4", "B1 | F#3 B3 D4", "E2 | G3 B3 D4 E4", "A1 | G3 A3 C#4 E4",
      "G2 | G3 B3 D4", "A1 | A3 C#4 E4", "F#2 | F#3 A3 C#4", "B1 | F#3 B3 D4",          // B
      "G2 | G3 B3 D4", "A1 | A3 C#4 E4", "D2 | F#3 A3 D4", "D2 | E3 A3 D4",
      "D2 | F#3 A3 D4", "B1 | F#3 B3 D4", "G2 | G3 B3 D4", "A1 | E3 A3 C#4",             // A again
      "D2 | F#3 A3 D4", "B1 | F#3 B3 D4", "E2 | G3 B3 D4 E4", "A1 | G3 A3 C#4 E4",
      "G2 | F#3 B3 D4", "A1 | E3 A3 C#4", "D2 | F#3 A3 C#4 E4", "A1 | E3 A3 D4"};       // outro
  const std::vector<Chord> chords = ParseChords(plan);

  // Each space-separated group is one bar of 16 sixteenths; themeA spans eight bars, so from bar 4
  // it fills bars 4–11 and from bar 20 bars 20–27.
  const std::string themeA =
      "F#5:4 E5:2 D5:2 A4:6 r:2  B4:4 D5:4 F#5:6 E5:2  D5:6 B4:2 G4:4 B4:4  C#5:4 D5:2 E5:10 "
      "F#5:4 A5:4 G5:2 F#5:2 E5:4  D5:6 B4:2 F#5:8  G5:4 F#5:2 E5:2 D5:4 B4:4  C#5:4 E5:4 D5:2 C#5:2 A4:4";
  // Also eight bars, filling section B (bars 12–19) and ending in a pickup into the theme's
  // return.
  const std::string themeB =
      "D5:2 G5:4 F#5:2 G5:4 B5:4  A5:6 G5:2 F#5:4 E5:4  F#5:6 E5:2 C#5:4 A4:4  B4:4 C#5:2 D5:2 F#5:8 "
      "G5:4 F#5:2 E5:2 D5:4 E5:4  F#5:4 E5:4 C#5:4 E5:4  D5:12 r:4  r:8 A4:2 B4:2 C#5:2 E5:2";
  // Two bars, filling bars 28 and 29.
  const std::string outro = "F#5:8 D5:8  E5:12 r:4";

  // One bus per instrument group, so each can have its own level and send amounts in the mix.
  Bus drums(length), bass(length), pad(length), keys(length), bells(length);

  for (int bar = 0; bar < bars; ++bar) {
    const Chord& c = chords[static_cast<size_t>(bar)];
    // Bars 0–3 are the intro and 28–31 the outro, with the full band in 4–27; section B (12–19)
    // lies inside the full part.
    const bool intro = bar < 4, outroBars = bar >= 28;
    const bool full = !intro && !outroBars;
    const bool sectionB = bar >= 12 && bar < 20;
    // Pads: held for the bar, overlapping into the next through their release.
    for (int n : c.pad) Pad(pad, g.At(bar, 0), g.Len(16), n, full ? 0.8 : 1.0, full ? 2000 : 1400);
    // Bass.
    if (full) {
      // Root at step 0 and at step 6, fifth (+7) at step 8, octave (+12) at step 14; each note
      // ends short of the next.
      Bass(bass, g.At(bar, 0), g.Len(5.5), c.bass, 0.9, 0.25);
      Bass(bass, g.At(bar, 6), g.Len(1.5), c.bass, 0.55, 0.25);
      Bass(bass, g.At(bar, 8), g.Len(5.5), c.bass + 7, 0.75, 0.25);
      Bass(bass, g.At(bar, 14), g.Len(1.5), c.bass + 12, 0.5, 0.25);
    } else {
      // Intro and outro bars get one long, soft root note for almost the whole bar.
      Bass(bass, g.At(bar, 0), g.Len(15), c.bass, 0.7, 0.1);
    }
    // Drums.
    auto shakers = [&](double vel) {
      for (int s = 0; s < 16; s += 2) {
        // Seeds come from the bar and step, so each hit gets its own noise and the same noise on
        // every render.
        uint32_t seed = static_cast<uint32_t>(bar * 16 + s + 1);
        // Steps 2, 6, 10 and 14 are louder and panned right; the others are quieter and panned
        // left.
        Shaker(drums, g.At(bar, s), vel * (s % 4 == 2 ? 1.0 : 0.6), s % 4 == 2 ? 0.35 : -0.25, seed);
      }
      // Section B adds soft hits on steps 3, 7, 11 and 15, seeded from 903 up, above every
      // main-pattern seed (at most 512).
      if (sectionB)
        for (int s = 3; s < 16; s += 4) Shaker(drums, g.At(bar, s), vel * 0.35, 0.5, 900U + bar * 16 + s);
    };
    if (full) {
      // Kicks on step 0 and step 10, with an extra one at step 14 in bars 3, 7, 11, and so on.
      Kick(drums, g.At(bar, 0), 0.8, 0.6);
      Kick(drums, g.At(bar, 10), 0.5, 0.5);
      if (bar % 4 == 3) Kick(drums, g.At(bar, 14), 0.35, 0.5);
      Clap(drums, g.At(bar, 4), 0.3, -0.1);
      Clap(drums, g.At(bar, 12), 0.34, 0.1);
      shakers(0.7);
    } else if (bar == 2 || bar == 3 || bar == 28 || bar == 29) {
      // Bars 2 and 3 bring in soft shakers before the groove; bars 28 and 29 keep a downbeat kick;
      // bars 30 and 31 (next branch) have only the quietest shakers.
      if (bar >= 28) Kick(drums, g.At(bar, 0), 0.6, 0.5);
      shakers(0.4);
    } else if (bar >= 30) {
      shakers(0.25);
    }
    // Soft chord stabs on the off-beats.
    if (full)
      for (double s : {4.0, 12.0})
        for (int n : c.pad) EPiano(keys, g.At(bar, s), g.Len(1.5), n + 12, 0.16, 0.45);
    // Bells: slow arpeggios in the quiet bars, steady quarters in the middle section.
    if (intro || outroBars) {
      // Three bells at steps 1, 6 and 11, the third an octave higher; e.g. pad {54, 57, 61, 64}
      // gives 66, 69 and 85.
      for (int k = 0; k < 3; ++k) {
        int n = c.pad[static_cast<size_t>(k) % c.pad.size()] + 12 + (k == 2 ? 12 : 0);
        Bell(bells, g.At(bar, k * 5 + 1), n, 0.45, k % 2 ? 0.45 : -0.45);
      }
    } else if (sectionB) {
      // Four bells on steps 2, 6, 10 and 14, two octaves up; with a three-note chord the modulo
      // makes the fourth bell repeat the first tone.
      for (int k = 0; k < 4; ++k) {
        int n = c.pad[static_cast<size_t>(k) % c.pad.size()] + 24;
        Bell(bells, g.At(bar, k * 4 + 2), n, 0.32, k % 2 ? 0.5 : -0.5);
      }
    }
  }
  // Melody on the electric piano; the return of the theme is doubled by bells an octave up.
  for (const Note& n : ParseLine(themeA, 4 * 16)) EPiano(keys, g.At(0, n.step), g.Len(n.steps - 0.3), n.midi, 0.7, -0.15);
  // Note steps are absolute (bar * 16 + position), so they are placed with At(0, step); each note
  // is cut 0.3 sixteenth short, leaving a small gap before the next.
  for (const Note& n : ParseLine(themeB, 12 * 16)) EPiano(keys, g.At(0, n.step), g.Len(n.steps - 0.3), n.midi, 0.72, -0.15);
  // The return of theme A is doubled by quiet bells an octave up, panned right.
  for (const Note& n : ParseLine(themeA, 20 * 16)) {
    EPiano(keys, g.At(0, n.step), g.Len(n.steps - 0.3), n.midi, 0.7, -0.15);
    Bell(bells, g.At(0, n.step), n.midi + 12, 0.22, 0.3);
  }
  // The two-bar outro phrase, played softer than the themes.
  for (const Note& n : ParseLine(outro, 28 * 16)) EPiano(keys, g.At(0, n.step), g.Len(n.steps - 0.3), n.midi, 0.55, -0.15);

  // Dry mix of all five buses.
  Bus mix(length);
  mix.Mix(drums, 0.8);
  mix.Mix(bass, 0.9);
  mix.Mix(pad, 0.7);
  mix.Mix(keys, 0.85);
  mix.Mix(bells, 0.8);
  // The reverb send is mostly pad, keys and bells with a little drums; Reverb adds only its wet
  // output into mix.
  Bus send(length);
  send.Mix(pad, 0.6);
  send.Mix(keys, 0.5);
  send.Mix(bells, 0.8);
  send.Mix(drums, 0.25);
  Reverb(send, mix, 0.85, 0.35, 0.9);
  // These buses are not read again, so they are released before the delay bus is allocated.
  send.Release();
  drums.Release();
  bass.Release();
  pad.Release();
  // The delay takes only keys and bells; echoes come 3 sixteenths apart (23625 samples, about 0.54
  // s).
  Bus echo(length);
  echo.Mix(keys, 1.0);
  echo.Mix(bells, 0.6);
  PingPongDelay(echo, mix, g.Len(3), 0.4, 0.22);
  for (Bus* b : {&echo, &keys, &bells}) b->Release();
  // To about -18 dB RMS, with peaks held to 0.84.
  Master(mix, -18.0, 0.84);
  return mix;
}

Bus MakeFlightSong() {
  // 5250 samples per sixteenth is 21000 per beat, 126 beats a minute at 44100 samples a second.
  const Grid g{5250};  // 126 beats a minute
  const int bars = 40;
  const size_t length = static_cast<size_t>(g.At(bars, 0));
  // One chord per bar: bars 0–19 cycle minorA by bar % 4, bars 20–35 minorB, and bars 36–39 step
  // once through lift.
  const std::vector<std::string> minorA = {"A1 | A3 C4 E4", "F1 | A3 C4 F4", "C2 | G3 C4 E4", "G1 | G3 B3 D4"};
  const std::vector<std::string> minorB = {"B1 | B3 D4 F#4", "G1 | B3 D4 G4", "D2 | A3 D4 F#4", "A1 | A3 C#4 E4"};
  const std::vector<std::string> lift = {"G1 | G3 B3 D4", "A1 | A3 C#4 E4", "F1 | A3 C4 F4", "E1 | G#3 B3 E4"};
  std::vector<std::string> plan;
  for (int bar = 0; bar < bars; ++bar) {
    if (bar < 20) plan.push_back(minorA[bar % 4]);
    else if (bar < 36) plan.push_back(minorB[bar % 4]);
    else plan.push_back(lift[bar - 36]);
  }
  const std::vector<Chord> chords = ParseChords(plan);

  // Eight bars, placed at bar 12 (bars 12–19) and again at bar 20 (bars 20–27).
  const std::string themeA =
      "A4:3 C5:3 E5:2 D5:2 C5:2 B4:2 C5:2  A4:6 r:2 F4:2 A4:2 C5:4  G4:3 C5:3 E5:2 G5:4 E5:2 D5:2 "
      "D5:6 B4:2 G4:4 B4:2 D5:2  E5:3 A5:3 G5:2 E5:2 D5:2 C5:2 D5:2  E5:6 r:2 C5:2 D5:2 E5:2 F5:2 "
      "G5:3 E5:3 C5:2 G5:2 A5:2 G5:2 E5:2  D5:6 E5:2 D5:2 B4:2 G4:4";
  const std::string themeB =
      "F#5:4 F#5:2 E5:2 F#5:4 B5:4  A5:3 G5:3 F#5:2 E5:4 D5:4  F#5:4 A5:4 D6:6 C#6:2  C#6:4 B5:2 A5:2 E5:8 "
      "F#5:4 F#5:2 E5:2 F#5:4 B5:4  D6:3 C#6:3 B5:2 A5:4 G5:4  F#5:3 A5:3 F#5:2 D5:4 E5:4  F#5:8 E5:4 C#5:4";

  Bus drums(length), bass(length), pad(length), arp(length), lead(length), fx(length);
  // Every kick's sample position, collected for the sidechain ducking after the loop.
  std::vector<int64_t> kicks;

  for (int bar = 0; bar < bars; ++bar) {
    const Chord& c = chords[static_cast<size_t>(bar)];
    // Bars 36–37 are the breakdown with no kick; bars 28–35 are the climax, with open hats and
    // brighter pads.
    const bool breakdown = bar == 36 || bar == 37;
    const bool climax = bar >= 28 && bar < 36;
    // Kick on every beat, except in the breakdown.
    if (!breakdown)
      for (int s = 0; s < 16; s += 4) {
        // Kick on every beat (steps 0, 4, 8, 12).
        Kick(drums, g.At(bar, s), 0.95, 1.0);
        kicks.push_back(g.At(bar, s));
      }
    // Snare and clap on two and four.
    if (bar >= 4 && bar < 36)
      for (double s : {4.0, 12.0}) {
        Snare(drums, g.At(bar, s), 0.55, 0.05);
        Clap(drums, g.At(bar, s), 0.5, -0.05);
      }
    // Hats: sixteenths, accented off-beats, open in the climax.
    if (bar < 36)
      for (int s = 0; s < 16; ++s) {
        uint32_t seed = static_cast<uint32_t>(bar * 16 + s + 7);
        bool offbeat = s % 4 == 2;
        // In the climax the off-beats are open hats; otherwise all are closed, at 0.6 on
        // off-beats, 0.4 on even steps and 0.28 on odd ones.
        if (climax && offbeat) HiHat(drums, g.At(bar, s), 0.6, true, 0.25, seed);
        else HiHat(drums, g.At(bar, s), offbeat ? 0.6 : (s % 2 ? 0.28 : 0.4), false, s % 2 ? 0.35 : 0.15, seed);
      }
    // Snare roll into the top of the loop.
    if (bar == 38)
      for (int s = 0; s < 16; s += 2) Snare(drums, g.At(bar, s), 0.25 + 0.3 * s / 16.0, 0.0);
    // After bar 38's eighths (0.25 rising to about 0.51), bar 39 plays sixteenths rising from 0.5
    // to about 0.92, leading back into bar 0.
    if (bar == 39)
      for (int s = 0; s < 16; ++s) Snare(drums, g.At(bar, s), 0.5 + 0.45 * s / 16.0, 0.0);
    // Crashes mark the loop start, the theme at 12, its return at 20 and the climax at 28.
    if (bar == 0 || bar == 12 || bar == 20 || bar == 28) Crash(drums, g.At(bar, 0), 0.8);

    // Bass: rolling sixteenths between the kicks; long notes in the breakdown.
    if (breakdown) {
      // The breakdown bass is one long root per bar.
      Bass(bass, g.At(bar, 0), g.Len(15), c.bass, 0.8, 0.3);
    } else {
      for (int s = 0; s < 16; ++s) {
        // Skips the steps with a kick; the last sixteenth of each beat jumps an octave, and the
        // off-beat (s % 4 == 2) is loudest.
        if (s % 4 == 0) continue;
        int n = c.bass + (s % 4 == 3 ? 12 : 0);
        Bass(bass, g.At(bar, s), g.Len(0.7), n, s % 4 == 2 ? 0.95 : 0.75, 0.7);
      }
    }
    // Pads from the first build on.
    if (bar >= 4)
      for (int n : c.pad) Pad(pad, g.At(bar, 0), g.Len(16), n, 0.7, climax ? 2600 : 1800);
    // Arpeggio: sixteenths up through the chord, the filter opening over each eight bars.
    if (bar >= 4) {
      // phase steps 0, 1/8 … 7/8 through each eight-bar block from bar 4, so the cutoff climbs
      // from 1500 to 1500 + 3500 * 7/8 = 4562.5 Hz and drops back; the breakdown holds 900 Hz.
      double phase = ((bar - 4) % 8) / 8.0;
      double cutoff = breakdown ? 900 : 1500 + 3500 * phase;
      // The chord plus its root an octave up, all raised another octave when played; three pad
      // notes give four tones, so the sixteenths rise once per beat.
      std::vector<int> tones = c.pad;
      tones.push_back(c.pad[0] + 12);
      for (int s = 0; s < 16; ++s) {
        int n = tones[static_cast<size_t>(s) % tones.size()] + 12;
        double vel = (s % 4 == 0 ? 0.85 : 0.6) * (breakdown ? 0.8 : 1.0);
        Pluck(arp, g.At(bar, s), g.Len(0.8), n, vel, s % 2 ? 0.5 : -0.5, cutoff);
      }
    }
  }
  // Riser over the last four bars, into the top of the loop.
  Riser(fx, g.At(36, 0), g.Len(64), 0.9);

  // Theme A from bar 12; each lead note is cut 0.4 sixteenth short.
  for (const Note& n : ParseLine(themeA, 12 * 16)) Lead(lead, g.At(0, n.step), g.Len(n.steps - 0.4), n.midi, 0.8, 0.0);
  // The theme again, a whole tone higher, doubled an octave below.
  for (const Note& n : ParseLine(themeA, 20 * 16)) {
    // From bar 20 the theme is two semitones higher, with a quieter copy an octave below panned
    // the other way.
    Lead(lead, g.At(0, n.step), g.Len(n.steps - 0.4), n.midi + 2, 0.8, 0.1);
    Lead(lead, g.At(0, n.step), g.Len(n.steps - 0.4), n.midi + 2 - 12, 0.45, -0.2);
  }
  // Theme B from bar 28 over the minorB chords, doubled an octave down.
  for (const Note& n : ParseLine(themeB, 28 * 16)) {
    Lead(lead, g.At(0, n.step), g.Len(n.steps - 0.4), n.midi, 0.85, 0.1);
    Lead(lead, g.At(0, n.step), g.Len(n.steps - 0.4), n.midi - 12, 0.5, -0.2);
  }

  // Pad, bass and arpeggio dip at every kick, the pad deepest and slowest to recover.
  Duck(pad, kicks, 0.65, 0.12);
  Duck(bass, kicks, 0.5, 0.06);
  Duck(arp, kicks, 0.35, 0.08);

  // Dry mix of all six buses.
  Bus mix(length);
  mix.Mix(drums, 0.9);
  mix.Mix(bass, 0.95);
  mix.Mix(pad, 0.55);
  mix.Mix(arp, 0.6);
  mix.Mix(lead, 0.75);
  mix.Mix(fx, 0.5);
  Bus send(length);
  send.Mix(pad, 0.4);
  send.Mix(lead, 0.45);
  send.Mix(arp, 0.3);
  send.Mix(drums, 0.12);
  send.Mix(fx, 0.5);
  Reverb(send, mix, 0.6, 0.45, 0.7);
  // These buses are not read again.
  for (Bus* b : {&send, &drums, &bass, &pad, &fx}) b->Release();
  Bus echo(length);
  echo.Mix(arp, 0.8);
  echo.Mix(lead, 0.6);
  // Echoes 3 sixteenths apart: 15750 samples, about 0.36 s.
  PingPongDelay(echo, mix, g.Len(3), 0.35, 0.25);
  for (Bus* b : {&echo, &arp, &lead}) b->Release();
  // Mastered 4 dB louder than the menu song, with the same peak ceiling.
  Master(mix, -14.0, 0.84);
  return mix;
}

}  // namespace gen
