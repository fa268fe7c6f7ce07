#pragma once
// Interface orientations, numbered as the touch platforms number them.
enum InterfaceOrientation : int {
    kInterfaceOrientationPortrait = 1,
    kInterfaceOrientationPortraitUpsideDown = 2,
    kInterfaceOrientationLandscapeRight = 3,
    kInterfaceOrientationLandscapeLeft = 4,
};

// Orientation masks: one bit per orientation.
constexpr int kInterfaceOrientationMaskLandscapeRight = 1 << kInterfaceOrientationLandscapeRight;
constexpr int kInterfaceOrientationMaskLandscapeLeft = 1 << kInterfaceOrientationLandscapeLeft;
constexpr int kInterfaceOrientationMaskLandscape =
    kInterfaceOrientationMaskLandscapeRight | kInterfaceOrientationMaskLandscapeLeft;  // 24
