#pragma once
// The run data handed to the gameplay-video service. The least the level scene needs until the
// video bridge keeps run data: clearing it.
class EveryplayRunData {
public:
    static void clearRunData() {}
};
