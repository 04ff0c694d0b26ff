#pragma once

// The classic tool's constant-frame-rate rule. `delta` is how many output frame intervals the
// incoming frame lies ahead of the next output slot. A frame more than 1.1 intervals late is
// dropped; one more than 1.1 intervals early fills the gap with lrint(delta) copies of itself;
// anything between goes out once.
int constantRateCopies(double delta);
