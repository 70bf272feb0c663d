package com.orvatine.wenvarlock;

import java.util.ArrayList;
import java.util.List;
import java.util.Locale;

/**
 * The activity base class. On a device it is the Android activity that owns
 * the GL surface view; on the desktop it is a plain class that keeps what the
 * native side asked of it, so a driver can look.
 */
public class GameActivity {
    /** Package name, package file (or content folder) and the archive offset inside it. */
    public static native void nativeSetPaths(String packageName, String packagePath, int archiveOffset);

    /** Text typed into the input dialog; the runtime takes no text input. */
    public static native void nativeSetEditTextDialogResult(String text);

    private static final List<String[]> messageBoxes = new ArrayList<>();
    private static volatile String currentLanguage = Locale.getDefault().getLanguage();

    /** Called by the native side; a desktop has no dialog, so the box is kept. */
    public static void showMessageBox(String title, String message) {
        synchronized (messageBoxes) {
            messageBoxes.add(new String[] {title, message});
        }
    }

    /** The language of the user's locale ("de", "en"...). */
    public static String getCurrentLanguage() {
        return currentLanguage;
    }

    public static void enableAelerometer() {
        GameAccelerometer.enable();
    }

    public static void disableAelerometer() {
        GameAccelerometer.disable();
    }

    /** Every message box shown so far, each as {title, message}. */
    public static List<String[]> getMessageBoxes() {
        synchronized (messageBoxes) {
            return new ArrayList<>(messageBoxes);
        }
    }

    /** What getCurrentLanguage answers from now on (null answers null). */
    public static void setCurrentLanguage(String language) {
        currentLanguage = language;
    }
}
