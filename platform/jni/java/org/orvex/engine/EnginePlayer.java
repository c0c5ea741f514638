package org.orvex.engine;

/**
 * The engine's face on the Java side. The host sets {@link #currentActivity} when its activity
 * starts; the SDK glue answers the engine through {@link #sendMessage}, from any thread.
 */
public final class EnginePlayer {
    /** The host activity; read by the native side to call the platform SDK on it. */
    public static volatile Object currentActivity;

    private EnginePlayer() {}

    /**
     * Sends a text to the method named methodName of the scene object named objectName. The
     * engine queues it and calls that method on its main thread in its next frame. Bound by
     * the native side when the engine starts the VM; before that it throws
     * UnsatisfiedLinkError.
     */
    public static native void sendMessage(String objectName, String methodName, String text);
}
