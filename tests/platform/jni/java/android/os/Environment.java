package android.os;

import java.io.File;

/** Desktop stand-in for the platform's Environment, so storage lookups run against the class path. */
public final class Environment {
    /** The path the next lookup answers; null makes it answer null. */
    public static volatile String externalStoragePath = "/storage/emulated/0";

    private static int lookups;

    private Environment() {}

    public static synchronized File getExternalStorageDirectory() {
        lookups++;
        return externalStoragePath == null ? null : new File(externalStoragePath);
    }

    /** How often getExternalStorageDirectory ran. */
    public static synchronized int lookups() {
        return lookups;
    }
}
