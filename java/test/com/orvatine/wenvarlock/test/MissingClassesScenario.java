package com.orvatine.wenvarlock.test;

/**
 * The call-outs when the Java classes they name are not there (the class path
 * holds only the test classes): each one does nothing, returns nothing and
 * leaves no Java exception behind for the caller.
 */
public final class MissingClassesScenario {
    private MissingClassesScenario() {}

    static boolean gameClassesPresent() {
        try {
            Class.forName("com.orvatine.wenvarlock.Wenvarlock");
            return true;
        } catch (ClassNotFoundException e) {
            return false;
        }
    }

    public static void main(String[] args) {
        Check.isTrue(!gameClassesPresent(), "run without the game classes on the class path");
        System.loadLibrary("game");
        CalloutProbe.load(System.getProperty("velmora.probe"), System.getProperty("velmora.libgame"));

        // A pending exception would be thrown here, on return from the native call.
        CalloutProbe.sendCommand("lost".getBytes());
        CalloutProbe.sendCommandFromNativeThread("lost too".getBytes());
        CalloutProbe.showMessageBox("message".getBytes(), "title".getBytes());
        Check.equal(null, CalloutProbe.currentLanguage(), "no language without the activity class");
        Check.equal(null, CalloutProbe.currentLanguageFromNativeThread(),
                    "no language without the activity class, native thread");
        CalloutProbe.setKeyboardState(true);
        CalloutProbe.setKeyboardState(false);
        CalloutProbe.enableAccelerometer();
        CalloutProbe.disableAccelerometer();
        System.out.println("missing classes scenario passed");
    }
}
