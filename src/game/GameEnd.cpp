#include "src/game/GameEnd.h"

#include <string>

#include "common/record/FlightRecord.h"
#include "src/engine/Engine.h"
#include "common/names/PlayerNameFilter.h"
#include "src/sound/Sound.h"
#include "common/support/Text.h"
#include "src/highscore/Top10Calls.h"

namespace {

// An entry must beat tenth place; the table keeps names of at most this length.
constexpr int32_t kTenthPlaceRow = 9;
constexpr size_t kPlayerNameLength = 20;
constexpr int32_t kMinimumLowFpsFrames = 200;
constexpr int32_t kMenuFrameLimit = 30;

enum SubmitResult : int32_t {
    TableFetched = 0,  // and, after the upload step, the entry went through or was not taken
    UploadFailed = 1,  // an error to report, with the question whether to try again
    ScoreTooLow = 2,
};

struct Submission {
    int32_t FinalPoints = 0;
    std::string ScoreLine;
    int32_t SubmitState = UploadFailed;
    std::string UploadReason;
    std::string PlayerName;
};

// One go at the table: fetch it, test the score, ask for the name, add and upload.
void RunSubmitAttempt(Submission& s, bool firstAttempt) {
    s.SubmitState = UploadFailed;
    s.UploadReason = firstAttempt ? "Keine Internet verbindung" : "Keine Internetverbindung";

    if (ITop10_DownloadInternet(Top10ServiceText1) != 0) s.SubmitState = TableFetched;
    // Judged even after a failed download, against whatever the library reports for tenth place.
    if (ITop10_GetPoints(kTenthPlaceRow) >= s.FinalPoints) s.SubmitState = ScoreTooLow;

    if (s.SubmitState == TableFetched) {
        s.PlayerName = I3D_InputBox(s.ScoreLine, "Du kannst dich in die Online Top10 eintragen", "Name");
        s.PlayerName = LeftText(s.PlayerName, kPlayerNameLength);
        s.PlayerName = FilterPlayerName(s.PlayerName);
        // The table may have changed while the player typed: fetch it again before adding.
        ITop10_DownloadInternet(Top10ServiceText1);
        if (ITop10_AddEntry(s.PlayerName, s.FinalPoints) == 1) {
            if (ITop10_UploadInternet(Top10ServiceText1, Top10ServiceText2, Top10ServiceText3) == 0) {
                s.SubmitState = UploadFailed;
                s.UploadReason = ITop10_UploadResult();
            }
        }
    }

    if (s.SubmitState == ScoreTooLow)
        I3D_MsgBox(s.ScoreLine, "Es reicht leider nicht f\xFCr die Online Top10\n\rversuche es nocheinmal",
                   kBoxOk);
}

// The first attempt, then as many retries as the player asks for after each error.
void RunSubmission(Submission& s) {
    RunSubmitAttempt(s, true);
    while (s.SubmitState == UploadFailed) {
        int32_t retryAnswer = I3D_MsgBox(s.ScoreLine,
                                         "Es trat ein fehler beim Uploaden der Top10 auf.\n\r(" + s.UploadReason +
                                             ")\n\rM\xF6" "chten sie es nocheinmalversuchen?",
                                         kBoxYesNo);
        if (retryAnswer != kAnswerYes) break;
        RunSubmitAttempt(s, false);
    }
}

// The flight's song stops and the menu's is loaded afresh and looped.
void PlayMenuMusic() {
    StopSoundNumber(2);
    LoadSoundFile(1, "Data\\5.ogg");
    PlaySoundNumber(1, 1);
}

}  // namespace

void RunGameEnd(const FlightOutcome& outcome, const record::FlightRecord* flight) {
    Submission s;
    s.FinalPoints = outcome.Points;
    s.ScoreLine = "Du hast " + IntToText(s.FinalPoints) + " Punkte erziehlt";
    bool cheated = outcome.Cheated;

    // Undoes any frame-limit cheat.
    I3D_SetFrameLimit(kMenuFrameLimit);

    // A machine too slow to keep the frame rate makes the flight too easy to count.
    if (outcome.LowFpsFrames > kMinimumLowFpsFrames) {
        I3D_MsgBox(s.ScoreLine,
                   "Es kann leider nicht in die Online Top10 eingetragen werden,\n\r da sie zu wenig FPS "
                   "hatten.\n\rversuche es nocheinmal",
                   kBoxOk);
        cheated = true;
    }

    // Only a clean flight that used up all its lives is offered to the table.
    if (!cheated && outcome.Lives == 0) {
        // Kept by the library for every attempt and retry of this entry.
        if (flight) ITop10_AttachFlight(record::EncodeRecord(*flight));
        RunSubmission(s);
    }

    PlayMenuMusic();
}
