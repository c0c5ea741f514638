package android.app;

/** Desktop stand-in for the platform's activity base class. */
public class Activity {
    /** What getPackageName answers; null makes it answer null. */
    public volatile String packageName = "org.orvex.demo";

    public String getPackageName() {
        return packageName;
    }
}
