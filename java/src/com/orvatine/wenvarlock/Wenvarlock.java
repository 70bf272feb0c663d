package com.orvatine.wenvarlock;

import java.util.ArrayList;
import java.util.List;

/** The game activity: receives the commands the game's scripts send. */
public class Wenvarlock extends GameActivity {
    private static final List<String> commands = new ArrayList<>();

    /** Called by the native side for every script command, on the GL thread or any other. */
    public static void onBlaCommand(String command) {
        synchronized (commands) {
            commands.add(command);
            commands.notifyAll();
        }
    }

    /** Every command received so far, in order. */
    public static List<String> getCommands() {
        synchronized (commands) {
            return new ArrayList<>(commands);
        }
    }
}
