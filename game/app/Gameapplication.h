// Gameapplication: what the engine's host drives — launch, background, foreground, resize.
//
// The launch brings the game up in a fixed order: frame interval, resource folder and design
// resolution, the decoding ahead of the first scene's and the title's pictures, the first scene
// (the version check), the sound volumes, the profile, the server clock and the lives
// regenerated while the game was closed.
#pragma once

class Gameapplication {
public:
    // Installs the scene registry, so that scenes reach each other through it from the start.
    Gameapplication();
    // Always true.
    bool applicationDidFinishLaunching();
    // Stops the frame loop, waits until every save is on disk (trying the ones that failed once
    // more), then lets the server clock drop its offset.
    void applicationDidEnterBackground();
    // The process is about to end: waits until every save is on disk, retrying what failed once
    // more. False (said on stderr) when progress could not be saved.
    bool applicationWillTerminate();
    // Restarts the frame loop, then asks for the server time again.
    void applicationWillEnterForeground();
    // Window size in pixels; a size already in force is ignored.
    void applicationScreenSizeChanged(int width, int height);

    // The pictures of the first scene and of the title decode ahead from now on, from the folder
    // of the display's density (Device::getDPI). The launch does it; a host may do it sooner,
    // before its window and GL context are made, so that they decode meanwhile.
    static void decodefirstscenesahead();
    // Folder "2x" and factor 2 from 320 dpi up, else "1x" and 1; design size 320 x 568 points at
    // both densities, stretched to the window. Returns the factor.
    static float setupresolution();

    bool launched() const { return _launched; }

private:
    bool _launched = false;
};
