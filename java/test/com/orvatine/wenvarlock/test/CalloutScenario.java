package com.orvatine.wenvarlock.test;

import com.orvatine.wenvarlock.GameAccelerometer;
import com.orvatine.wenvarlock.GameActivity;
import com.orvatine.wenvarlock.GameGLSurfaceView;
import com.orvatine.wenvarlock.Wenvarlock;
import java.nio.charset.StandardCharsets;
import java.util.List;

/**
 * Every call-out against the real Java classes, from the Java thread and from
 * native threads the VM has never seen. The scenario returns from main rather
 * than exiting: a native thread left attached would keep the VM from ending,
 * and the driver would see the scenario hang.
 */
public final class CalloutScenario {
    private CalloutScenario() {}

    static byte[] utf8(String text) {
        return text == null ? null : text.getBytes(StandardCharsets.UTF_8);
    }

    static String text(byte[] bytes) {
        return bytes == null ? null : new String(bytes, StandardCharsets.UTF_8);
    }

    static String[] lastMessageBox() {
        List<String[]> boxes = GameActivity.getMessageBoxes();
        return boxes.isEmpty() ? null : boxes.get(boxes.size() - 1);
    }

    public static void main(String[] args) {
        System.loadLibrary("game");
        CalloutProbe.load(System.getProperty("velmora.probe"), System.getProperty("velmora.libgame"));

        // Commands: ASCII, text outside the BMP, broken UTF-8, from a native thread.
        CalloutProbe.sendCommand(utf8("plain"));
        String wide = "gr\u00fc\u00df \u65e5\u672c \ud83d\ude00";
        CalloutProbe.sendCommand(utf8(wide));
        CalloutProbe.sendCommand(new byte[] {'a', (byte) 0xff, 'b'});
        CalloutProbe.sendCommand(null);
        CalloutProbe.sendCommandFromNativeThread(utf8("from a native thread"));
        Check.equal(List.of("plain", wide, "a\ufffdb", "from a native thread"), Wenvarlock.getCommands(),
                    "commands received by onBlaCommand");

        // Message boxes: Java receives (title, message); no title is an empty one.
        CalloutProbe.showMessageBox(utf8("Saved \ud83d\ude00"), utf8("Game"));
        String[] box = lastMessageBox();
        Check.isTrue(box != null, "a message box was shown");
        Check.equal("Game", box[0], "message box title");
        Check.equal("Saved \ud83d\ude00", box[1], "message box message");
        CalloutProbe.showMessageBox(utf8("untitled"), null);
        box = lastMessageBox();
        Check.equal("", box[0], "a missing title is empty");
        Check.equal("untitled", box[1], "message of the untitled box");
        int shown = GameActivity.getMessageBoxes().size();
        CalloutProbe.showMessageBox(null, utf8("no message"));
        Check.equal(shown, GameActivity.getMessageBoxes().size(), "no box for a missing message");

        // The language, as UTF-8 bytes the caller owns; none for empty or null.
        GameActivity.setCurrentLanguage("de");
        Check.equal("de", text(CalloutProbe.currentLanguage()), "current language");
        GameActivity.setCurrentLanguage("\u0440\u0443\u0441\u0441\u043a\u0438\u0439");
        Check.equal("\u0440\u0443\u0441\u0441\u043a\u0438\u0439", text(CalloutProbe.currentLanguage()),
                    "a language name outside ASCII");
        GameActivity.setCurrentLanguage("fr");
        Check.equal("fr", text(CalloutProbe.currentLanguageFromNativeThread()),
                    "current language asked from a native thread");
        GameActivity.setCurrentLanguage("");
        Check.equal(null, CalloutProbe.currentLanguage(), "an empty language is none");
        GameActivity.setCurrentLanguage(null);
        Check.equal(null, CalloutProbe.currentLanguage(), "a null language is none");

        // Soft keyboard and accelerometer switch.
        CalloutProbe.setKeyboardState(true);
        Check.isTrue(GameGLSurfaceView.isKeyboardOpen(), "keyboard opened");
        CalloutProbe.setKeyboardState(false);
        Check.isTrue(!GameGLSurfaceView.isKeyboardOpen(), "keyboard closed");
        CalloutProbe.enableAccelerometer();
        Check.isTrue(GameAccelerometer.isEnabled(), "accelerometer enabled");
        CalloutProbe.disableAccelerometer();
        Check.isTrue(!GameAccelerometer.isEnabled(), "accelerometer disabled");

        // Package name: set by the paths call alone, no surface needed.
        GameActivity.nativeSetPaths("org.example.game", "/nonexistent/package.apk", 0);
        Check.equal("org.example.game", text(CalloutProbe.packageName()), "stored package name");
        GameActivity.nativeSetPaths(null, null, 0);
        Check.equal("", text(CalloutProbe.packageName()), "a null package name is empty");
        System.out.println("callout scenario passed");
    }
}
