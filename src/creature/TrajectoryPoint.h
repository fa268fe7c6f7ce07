#pragma once
// A point of the creature's predicted trajectory. The least the start-up needs until the creature is
// built: the class-wide set-up of its pool, which has nothing to set up yet.
class TrajectoryPoint {
public:
    static void preInitMemory() {}
};
