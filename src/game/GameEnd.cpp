#include "GameEnd.h"

#include "Engine.h"

// Interim: the submission comes with the high-score work; the frame limit is restored already.
void RunGameEnd(const FlightOutcome&) { I3D_SetFrameLimit(30); }
