# A file of a user's project named as OpenCV's module: what `import cv2` gets in a script run
# from this folder. The tool must tell it and never import it: if it did, its cv2 would say this.
__version__ = "shadow"
