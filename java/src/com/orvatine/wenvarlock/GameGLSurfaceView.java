package com.orvatine.wenvarlock;

/** The GL surface view; the native side opens and closes its soft keyboard. */
public class GameGLSurfaceView {
    private static volatile boolean keyboardOpen;

    public static void openIMEKeyboard() {
        keyboardOpen = true;
    }

    public static void closeIMEKeyboard() {
        keyboardOpen = false;
    }

    public static boolean isKeyboardOpen() {
        return keyboardOpen;
    }
}
