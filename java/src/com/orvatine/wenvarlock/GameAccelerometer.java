package com.orvatine.wenvarlock;

/** The accelerometer listener: forwards samples while the game wants them. */
public class GameAccelerometer {
    /** One sample: acceleration along x, y and z, and its time stamp. */
    public static native void onSensorChanged(float x, float y, float z, long timestamp);

    private static volatile boolean enabled;

    static void enable() {
        enabled = true;
    }

    static void disable() {
        enabled = false;
    }

    public static boolean isEnabled() {
        return enabled;
    }

    /** A sample from the sensor; dropped while the game has the listener off. */
    public static void deliver(float x, float y, float z, long timestamp) {
        if (enabled) {
            onSensorChanged(x, y, z, timestamp);
        }
    }
}
