package com.orvatine.wenvarlock;

/**
 * The renderer of the GL surface view. Every native call here must come on the
 * thread that owns the GL context; on the desktop the library makes its own
 * headless surface on the thread of the first surface call.
 */
public class GameRenderer {
    /** The surface was created (first time: the game starts), in pixels. */
    public static native void nativeInit(int width, int height);

    public static native void nativeOnSurfaceChanged(int width, int height);

    /** One frame; the milliseconds since the previous one. */
    public static native void nativeRender(long elapsedMilliseconds);

    public static native void nativeOnPause();

    public static native void nativeOnResume();

    /** Positions are view pixels, origin top left. */
    public static native void nativeTouchesBegin(int id, float x, float y);

    public static native void nativeTouchesEnd(int id, float x, float y);

    public static native void nativeTouchesMove(int[] ids, float[] xs, float[] ys);

    public static native void nativeTouchesCancel(int[] ids, float[] xs, float[] ys);

    /** Whether the game handled the key; it never does. */
    public static native boolean nativeKeyDown(int keyCode);

    public static native void nativeInsertText(String text);

    public static native void nativeDeleteBackward();

    public static native String nativeGetContentText();
}
