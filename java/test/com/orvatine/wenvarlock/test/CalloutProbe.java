package com.orvatine.wenvarlock.test;

/**
 * Native code outside the game library that uses the library's exported
 * call-outs the way engine code does, from the Java thread or from a native
 * thread the VM has never seen. Text goes in and out as raw UTF-8 bytes so
 * that nothing on the way converts it. Refers to no class of the game package,
 * so it also runs where those classes are missing.
 */
public final class CalloutProbe {
    private CalloutProbe() {}

    /** Loads the probe; libgame must be loaded already. */
    public static void load(String probePath, String libgamePath) {
        System.load(probePath);
        if (!bind(libgamePath)) {
            throw new IllegalStateException("the probe cannot find the call-outs in " + libgamePath);
        }
    }

    private static native boolean bind(String libgamePath);

    /** Calls the library's JNI_OnLoad again with this VM and returns its answer. */
    public static native int libraryLoadVersion();

    public static native void sendCommand(byte[] command);

    public static native void sendCommandFromNativeThread(byte[] command);

    public static native void showMessageBox(byte[] message, byte[] title);

    public static native byte[] currentLanguage();

    public static native byte[] currentLanguageFromNativeThread();

    public static native void setKeyboardState(boolean open);

    public static native void enableAccelerometer();

    public static native void disableAccelerometer();

    public static native byte[] packageName();

    /** R, G, B, A of a pixel of the current GL surface (origin bottom left); null on a GL error. */
    public static native int[] readPixel(int x, int y);
}
